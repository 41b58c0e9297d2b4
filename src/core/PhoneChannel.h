#pragma once

namespace vigilor {

// The ways a snapshot reaches the owner's phone besides e-mail.
enum class PhoneChannel { kNtfy = 1, kTelegram, kHook };

}  // namespace vigilor
