#pragma once

// The windows beside the main window: the About box and the two browsers.
#include "TForm3.h"
#include "TForm4.h"
#include "TForm5.h"
