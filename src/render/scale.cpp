/*
 * Enlarges indexed sprites, either by plain pixel repetition or with the Scale2x and Scale3x edge
 * rules. enlarge walks each source pixel with its clamped 3 x 3 neighbourhood and hands a rule
 * lambda the top-left of its N x N output block. The lambda writes all N rows through the stride.
 * upscale validates the request and reaches 4 by applying Scale2x twice.
 */
#include "render/scale.hpp"

#include <algorithm>

#include "core/error.hpp"
#include "core/wrapping.hpp"
#include "render/canvas.hpp"

namespace render {

namespace {

using Pixel = std::uint16_t;

// The 3 x 3 neighbourhood of a source pixel E, named as the published rules
// name it; outside the picture the nearest pixel inside stands in.
//   A B C
//   D E F
//   G H I
struct Around {
    const Pixel* above;
    const Pixel* here;
    const Pixel* below;
    // At the edges, left or right equals x and the row pointers repeat the middle row, so E stands
    // in for missing neighbours.
    std::size_t left, x, right;

    Pixel A() const { return above[left]; }
    Pixel B() const { return above[x]; }
    Pixel C() const { return above[right]; }
    Pixel D() const { return here[left]; }
    Pixel E() const { return here[x]; }
    Pixel F() const { return here[right]; }
    Pixel G() const { return below[left]; }
    Pixel H() const { return below[x]; }
    Pixel I() const { return below[right]; }
};

// Calls block(out_row_0, out_column_0, around) for every source pixel.
template <std::size_t N, typename Block>
assets::Sprite enlarge(const assets::Sprite& in, Block&& block) {
    const std::size_t w = in.width, h = in.height;
    // Relies on the caller having rejected empty sprites and pixel counts other than width x
    // height, as upscale does.
    assets::Sprite out{w * N, h * N, std::vector<Pixel>(w * N * h * N)};
    for (std::size_t y = 0; y < h; ++y) {
        const Pixel* row = in.pixels.data();
        Around n{row + (y == 0 ? 0 : y - 1) * w, row + y * w, row + (y + 1 == h ? y : y + 1) * w, 0, 0, 0};
        Pixel* dst = out.pixels.data() + y * N * out.width;
        for (std::size_t x = 0; x < w; ++x) {
            n.left = x == 0 ? 0 : x - 1;
            n.x = x;
            n.right = x + 1 == w ? x : x + 1;
            block(dst + x * N, out.width, n);
        }
    }
    return out;
}

assets::Sprite scale2x(const assets::Sprite& in) {
    return enlarge<2>(in, [](Pixel* out, std::size_t stride, const Around& n) {
        const Pixel B = n.B(), D = n.D(), E = n.E(), F = n.F(), H = n.H();
        Pixel* lower = out + stride;
        // A corner copies an agreeing pair of edge neighbours only when both the vertical and
        // horizontal pairs differ; otherwise the block stays flat.
        if (B != H && D != F) {
            out[0] = D == B ? D : E;
            out[1] = B == F ? F : E;
            lower[0] = D == H ? D : E;
            lower[1] = H == F ? F : E;
        } else {
            out[0] = out[1] = lower[0] = lower[1] = E;
        }
    });
}

assets::Sprite scale3x(const assets::Sprite& in) {
    return enlarge<3>(in, [](Pixel* out, std::size_t stride, const Around& n) {
        const Pixel A = n.A(), B = n.B(), C = n.C(), D = n.D(), E = n.E(), F = n.F(), G = n.G(), H = n.H(),
                    I = n.I();
        Pixel* middle = out + stride;
        Pixel* lower = middle + stride;
        if (B != H && D != F) {
            out[0] = D == B ? D : E;
            // An edge cell takes its neighbour when an adjoining corner rule fires and E differs
            // from the far corner on that side. For example, the top middle takes B when D == B
            // and E != C.
            out[1] = (D == B && E != C) || (B == F && E != A) ? B : E;
            out[2] = B == F ? F : E;
            middle[0] = (D == B && E != G) || (D == H && E != A) ? D : E;
            middle[1] = E;
            middle[2] = (B == F && E != I) || (H == F && E != C) ? F : E;
            lower[0] = D == H ? D : E;
            lower[1] = (D == H && E != I) || (H == F && E != G) ? H : E;
            lower[2] = H == F ? F : E;
        } else {
            std::fill(out, out + 3, E);
            std::fill(middle, middle + 3, E);
            std::fill(lower, lower + 3, E);
        }
    });
}

}  // namespace

assets::Sprite nearest(const assets::Sprite& sprite, std::size_t factor) {
    const auto width = core::checked_mul(sprite.width, factor);
    const auto height = core::checked_mul(sprite.height, factor);
    // The area is checked too, so the vector size cannot overflow; any failure returns an empty
    // sprite.
    if (!well_formed(sprite) || !width || !height || !core::checked_mul(*width, *height)) return {};
    assets::Sprite out{*width, *height, std::vector<Pixel>(*width * *height)};
    for (std::size_t y = 0; y < sprite.height; ++y) {
        const Pixel* src = sprite.pixels.data() + y * sprite.width;
        Pixel* first = out.pixels.data() + y * factor * out.width;
        for (std::size_t x = 0; x < sprite.width; ++x) std::fill_n(first + x * factor, factor, src[x]);
        // Each source row is written once, then copied to the block's other factor - 1 rows.
        for (std::size_t r = 1; r < factor; ++r) std::copy_n(first, out.width, first + r * out.width);
    }
    return out;
}

assets::Sprite upscale(const assets::Sprite& sprite, std::size_t scale) {
    if (scale < 1 || scale > 4) throw core::Error("scale must be 1, 2, 3 or 4");
    if (sprite.width == 0 || sprite.height == 0 || !well_formed(sprite)) throw core::Error("invalid indexed image");
    // Dividing the limit avoids overflow: at scale 4, at most 1048576 source pixels pass.
    if (sprite.pixels.size() > max_upscaled_pixels / (scale * scale)) {
        throw core::Error("derived image exceeds pixel limit");
    }
    switch (scale) {
        case 1: return sprite;
        case 2: return scale2x(sprite);
        case 3: return scale3x(sprite);
        default: return scale2x(scale2x(sprite));
    }
}

}  // namespace render
