#pragma once

namespace oisa {

// Message ids of the ImagePreview service.
enum class ImagePreviewMsg : int {
    Abort = 170,
    Visible = 171,
    Target = 172,
    ShowReflectors = 173,
    Notify = 174,
};

}  // namespace oisa
