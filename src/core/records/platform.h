#pragma once

// The operating systems whose behaviour differs somewhere in the program (path case, messages,
// title bar). Functions that differ take the platform as an argument so every branch can be
// exercised on any machine.
enum class OsPlatform { Windows, MacOS, Other };

constexpr OsPlatform current_platform()
{
#if defined(Q_OS_WIN) || defined(_WIN32)
    return OsPlatform::Windows;
#elif defined(Q_OS_MACOS) || defined(__APPLE__)
    return OsPlatform::MacOS;
#else
    return OsPlatform::Other;
#endif
}
