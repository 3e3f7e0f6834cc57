#pragma once

#include <array>
#include <cstdint>

// Fixed tables of the FM chip. The exponent and log-sine tables are literals
// (their generating rules are checked by the tests); everything else is built
// at compile time from them.
namespace audio::opl3::tables {

// Entry i = 2 * round(1024 * 2^((255 - i) / 256)).
inline constexpr std::array<std::uint16_t, 256> exponent = {
    4084, 4074, 4062, 4052, 4040, 4030, 4020, 4008, 3998, 3986, 3976, 3966,
    3954, 3944, 3932, 3922, 3912, 3902, 3890, 3880, 3870, 3860, 3848, 3838,
    3828, 3818, 3808, 3796, 3786, 3776, 3766, 3756, 3746, 3736, 3726, 3716,
    3706, 3696, 3686, 3676, 3666, 3656, 3646, 3636, 3626, 3616, 3606, 3596,
    3588, 3578, 3568, 3558, 3548, 3538, 3530, 3520, 3510, 3500, 3492, 3482,
    3472, 3464, 3454, 3444, 3434, 3426, 3416, 3408, 3398, 3388, 3380, 3370,
    3362, 3352, 3344, 3334, 3326, 3316, 3308, 3298, 3290, 3280, 3272, 3262,
    3254, 3246, 3236, 3228, 3218, 3210, 3202, 3192, 3184, 3176, 3168, 3158,
    3150, 3142, 3132, 3124, 3116, 3108, 3100, 3090, 3082, 3074, 3066, 3058,
    3050, 3040, 3032, 3024, 3016, 3008, 3000, 2992, 2984, 2976, 2968, 2960,
    2952, 2944, 2936, 2928, 2920, 2912, 2904, 2896, 2888, 2880, 2872, 2866,
    2858, 2850, 2842, 2834, 2826, 2818, 2812, 2804, 2796, 2788, 2782, 2774,
    2766, 2758, 2752, 2744, 2736, 2728, 2722, 2714, 2706, 2700, 2692, 2684,
    2678, 2670, 2664, 2656, 2648, 2642, 2634, 2628, 2620, 2614, 2606, 2600,
    2592, 2584, 2578, 2572, 2564, 2558, 2550, 2544, 2536, 2530, 2522, 2516,
    2510, 2502, 2496, 2488, 2482, 2476, 2468, 2462, 2456, 2448, 2442, 2436,
    2428, 2422, 2416, 2410, 2402, 2396, 2390, 2384, 2376, 2370, 2364, 2358,
    2352, 2344, 2338, 2332, 2326, 2320, 2314, 2308, 2300, 2294, 2288, 2282,
    2276, 2270, 2264, 2258, 2252, 2246, 2240, 2234, 2228, 2222, 2216, 2210,
    2204, 2198, 2192, 2186, 2180, 2174, 2168, 2162, 2156, 2150, 2144, 2138,
    2132, 2128, 2122, 2116, 2110, 2104, 2098, 2092, 2088, 2082, 2076, 2070,
    2064, 2060, 2054, 2048,
};

// Entry i = round(-log2(sin((i + 0.5) * pi / 512)) * 256).
inline constexpr std::array<std::uint16_t, 256> log_sine = {
    2137, 1731, 1543, 1419, 1326, 1252, 1190, 1137, 1091, 1050, 1013, 979,
    949, 920, 894, 869, 846, 825, 804, 785, 767, 749, 732, 717,
    701, 687, 672, 659, 646, 633, 621, 609, 598, 587, 576, 566,
    556, 546, 536, 527, 518, 509, 501, 492, 484, 476, 468, 461,
    453, 446, 439, 432, 425, 418, 411, 405, 399, 392, 386, 380,
    375, 369, 363, 358, 352, 347, 341, 336, 331, 326, 321, 316,
    311, 307, 302, 297, 293, 289, 284, 280, 276, 271, 267, 263,
    259, 255, 251, 248, 244, 240, 236, 233, 229, 226, 222, 219,
    215, 212, 209, 205, 202, 199, 196, 193, 190, 187, 184, 181,
    178, 175, 172, 169, 167, 164, 161, 159, 156, 153, 151, 148,
    146, 143, 141, 138, 136, 134, 131, 129, 127, 125, 122, 120,
    118, 116, 114, 112, 110, 108, 106, 104, 102, 100, 98, 96,
    94, 92, 91, 89, 87, 85, 83, 82, 80, 78, 77, 75,
    74, 72, 70, 69, 67, 66, 64, 63, 62, 60, 59, 57,
    56, 55, 53, 52, 51, 49, 48, 47, 46, 45, 43, 42,
    41, 40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30,
    29, 28, 27, 26, 25, 24, 23, 23, 22, 21, 20, 20,
    19, 18, 17, 17, 16, 15, 15, 14, 13, 13, 12, 12,
    11, 10, 10, 9, 9, 8, 8, 7, 7, 7, 6, 6,
    5, 5, 5, 4, 4, 4, 3, 3, 3, 2, 2, 2,
    2, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0,
    0, 0, 0, 0,
};

inline constexpr std::size_t waveform_count = 8;
inline constexpr std::size_t waveform_length = 1024;
// Bit 15 of a waveform entry negates the output; bits 0-14 are attenuation.
inline constexpr std::uint16_t negate_bit = 0x8000;
inline constexpr std::uint16_t silent_attenuation = 4096;

using Waveform = std::array<std::uint16_t, waveform_length>;

constexpr std::uint16_t waveform_entry(unsigned waveform, unsigned p) {
    const unsigned q = p & 0xFF;
    // The log-sine quarter is mirrored in the second and fourth quarters.
    const unsigned m = (p & 0x100) != 0 ? log_sine[q ^ 0xFF] : log_sine[q];
    const auto negated = [](unsigned attenuation) { return static_cast<std::uint16_t>(attenuation | negate_bit); };
    switch (waveform) {
    case 0:  // sine
        return (p & 0x200) != 0 ? negated(m) : static_cast<std::uint16_t>(m);
    case 1:  // half sine
        return static_cast<std::uint16_t>((p & 0x200) != 0 ? silent_attenuation : m);
    case 2:  // absolute sine
        return static_cast<std::uint16_t>(m);
    case 3:  // quarter-sine pulses
        return static_cast<std::uint16_t>((p & 0x100) != 0 ? silent_attenuation : log_sine[q]);
    case 4:    // double-speed sine over the first half
    case 5: {  // the same, absolute
        if ((p & 0x200) != 0) return silent_attenuation;
        const unsigned a = (p & 0x80) != 0 ? log_sine[((p ^ 0xFF) << 1) & 0xFF] : log_sine[(p << 1) & 0xFF];
        return waveform == 4 && (p & 0x300) == 0x100 ? negated(a) : static_cast<std::uint16_t>(a);
    }
    case 6:  // square
        return (p & 0x200) != 0 ? negate_bit : std::uint16_t{0};
    default: {  // derived square: a linear ramp of attenuation
        if ((p & 0x200) != 0) return negated(((p & 0x1FF) ^ 0x1FF) << 3);
        return static_cast<std::uint16_t>(p << 3);
    }
    }
}

constexpr std::array<Waveform, waveform_count> make_waveforms() {
    std::array<Waveform, waveform_count> out{};
    for (unsigned w = 0; w < waveform_count; ++w) {
        for (unsigned p = 0; p < waveform_length; ++p) out[w][p] = waveform_entry(w, p);
    }
    return out;
}

inline constexpr std::array<Waveform, waveform_count> waveforms = make_waveforms();

// Frequency multiplier times two, by the 4-bit multiple field.
inline constexpr std::array<std::uint8_t, 16> multiple = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 20, 24, 24, 30, 30};

// Key-scale attenuation base by f-number >> 6.
inline constexpr std::array<std::uint8_t, 16> key_scale = {0,  32, 40, 45, 48, 51, 53, 55,
                                                           56, 58, 59, 60, 61, 62, 63, 64};

// Right shift of the key-scale attenuation by key-scale level.
inline constexpr std::array<std::uint8_t, 4> key_scale_shift = {8, 1, 2, 0};

// Extra envelope steps by [rate low part][sample counter & 3].
inline constexpr std::array<std::array<std::uint8_t, 4>, 4> increment_step = {{
    {0, 0, 0, 0},
    {1, 0, 0, 0},
    {1, 0, 1, 0},
    {1, 1, 1, 0},
}};

}  // namespace audio::opl3::tables
