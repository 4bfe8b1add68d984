// The host side of frames at one size: the input pictures a plugin is fed (none for a source,
// two for a mixer; each possibly inside a larger texture) and the host framebuffer.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "host/host_framebuffer.h"
#include "host/image.h"
#include "host/input_texture.h"
#include "tools/ffgl_validate/options.h"

namespace ffgl_validate {

struct Stage {
    static Stage Create(RenderSize size, std::uint32_t inputCount,
                        zelto::host::PixelFormat format = zelto::host::PixelFormat::kRgba8,
                        const zelto::host::InputTexture::Layout& layout = {});
    // Inputs only: the caller gives the stage its target.
    static Stage CreateInputs(RenderSize size, std::uint32_t inputCount,
                              const zelto::host::InputTexture::Layout& layout = {});
    void Release();

    std::uint32_t InputCount() const { return static_cast<std::uint32_t>(inputs.size()); }
    // The array a frame request points at (null for none); valid while the stage is not moved.
    ffgl::TextureInfo** InputArray() { return infos.empty() ? nullptr : infos.data(); }

    RenderSize size;
    std::vector<zelto::host::InputTexture> inputs;
    std::vector<ffgl::TextureInfo*> infos;
    zelto::host::HostFramebuffer target;
};

// A size hosts render at: any width up to the limit's, and a height up to the limit's that
// keeps the picture between 1:4 and 4:1, as host outputs are.
RenderSize RandomSize(RenderSize limit, std::mt19937& rng);

// A premultiplied test picture: colour gradients, a soft-edged disc and a transparent corner.
// Each further input of a stage gets it mirrored, so that a mixer's inputs differ.
zelto::host::Rgba8Image MakeTestPicture(std::uint32_t width, std::uint32_t height, bool mirrored = false);

}  // namespace ffgl_validate
