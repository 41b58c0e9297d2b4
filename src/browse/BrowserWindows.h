#pragma once

// The windows beside the main window: the About box and the two browsers.
#include "AboutBox.h"
#include "ImageBrowser.h"
#include "VideoBrowser.h"
