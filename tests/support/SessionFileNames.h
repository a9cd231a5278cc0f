#pragma once
// Session ids and the name (before its suffix) that their files bear, which the gateway writes its journal
// under and the application reads and removes it by: the tests of both sides check the same table.

#include <cstddef>

struct SessionFileName {
    const char *id; // UTF-8, as the application hands it to the gateway
    const char *name;
};

inline constexpr SessionFileName kSessionFileNames[] = {
    // The service's ids (UUIDs) keep the names their files always had.
    { "22222222-2222-2222-2222-222222222222", "22222222-2222-2222-2222-222222222222" },
    { "3F2504E0-4f89-11D3-9A0C-0305E82C3301", "3F2504E0-4f89-11D3-9A0C-0305E82C3301" },
    // Ids that one '_' for every other character made one name.
    { "a.b", "a_2Eb" },
    { "a_b", "a_5Fb" },
    { "a b", "a_20b" },
    { "a/../b", "a_2F_2E_2E_2Fb" },
    // Outside ASCII: one UTF-16 unit but two bytes, differing in their last byte alone, and beyond the first
    // plane (two units, four bytes).
    { "\xC3\xA9", "_C3_A9" },
    { "\xC3\xA8", "_C3_A8" },
    { "\xF0\x9F\x98\x80", "_F0_9F_98_80" },
    // An id that reads like another's name.
    { "_C3_A9", "_5FC3_5FA9" },
    // Names that would outgrow a file name's with their suffix: cut, and the whole id's hash after "_x". The
    // longest kept whole, the shortest cut, and two that differ past the cut.
    { "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
      "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
        "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
        "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa" },
    { "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
      "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
        "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
        "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa_x3B768C268FAD2370" },
    { "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
      "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab",
        "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
        "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa_x3B768F268FAD2889" },
    // Outside ASCII, cut before a byte's three characters.
    { "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
      "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
      "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
      "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
      "\xC3\xA9\xC3\xA9",
        "_C3_A9_C3_A9_C3_A9_C3_A9_C3_A9_C3_A9_C3_A9_C3_A9_C3_A9_C3_A9_C3_A9_C3_A9_C3_A9_C3_A9_C3_A9_C3_A9"
        "_C3_A9_C3_A9_C3_A9_C3_A9_C3_A9_C3_A9_C3_A9_C3_A9_C3_A9_C3_A9_C3_A9_C3_A9_xC91673129DFFA9BD" },
    { "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
      "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\xC3\xA9\xC3\xA9\xC3"
      "\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
        "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
        "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa_x16373074CC7E52A4" },
};

inline constexpr std::size_t kSessionFileNameCount = sizeof kSessionFileNames / sizeof kSessionFileNames[0];
