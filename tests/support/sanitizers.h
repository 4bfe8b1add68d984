// ZELTO_ADDRESS_SANITIZER is defined when this build runs under AddressSanitizer (gcc or
// clang), for tests that check more, or check differently, there (tools/test-sanitizers.sh).
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define ZELTO_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZELTO_ADDRESS_SANITIZER 1
#endif
#endif
