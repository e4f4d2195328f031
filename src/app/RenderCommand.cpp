#include "RenderCommand.h"

#include "BitmapPng.h"
#include "LoadFeedback.h"
#include "ProductViewer.h"

#include <exception>
#include <ostream>

namespace quorin {

namespace {
// Every message a load shows is a reason not to write the picture.
class ConsoleFeedback : public TLoadFeedback {
public:
    explicit ConsoleFeedback(std::ostream& errors) : FErrors(errors) {}
    void ShowMessage(const std::string& text) override
    {
        FErrors << text << "\n";
        Failed = true;
    }
    bool Failed = false;

private:
    std::ostream& FErrors;
};
} // namespace

int RenderProduct(const std::string& outputPng, const std::string& product, std::ostream& errors)
{
    try {
        TProductViewer viewer;
        ConsoleFeedback feedback(errors);
        if (!viewer.LoadProduct(product, feedback) || feedback.Failed)
            return 1;
        if (viewer.Raster().Empty()) {
            errors << "No raster to draw: the file is too small to hold a product grid.\n";
            return 1;
        }
        if (!SaveBitmapPng(viewer.Raster(), outputPng)) {
            errors << "Cannot write " << outputPng << "\n";
            return 1;
        }
        return 0;
    } catch (const std::exception& e) {
        errors << e.what() << "\n";
    } catch (...) {
        errors << "An unknown error occurred.\n";
    }
    return 1;
}

} // namespace quorin
