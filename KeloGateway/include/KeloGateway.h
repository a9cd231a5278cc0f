#pragma once
// The clicker gateway's exported C interface.

#if defined(__GNUC__)
#define KELO_GATEWAY_EXPORT __attribute__((visibility("default")))
#else
#define KELO_GATEWAY_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif
