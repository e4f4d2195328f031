// SPDX-License-Identifier: GPL-3.0-or-later
#include "CompositeRecognition.h"

#include "LoadFeedback.h"
#include "NetCdfPointSession.h"
#include "OpenPoint.h"
#include "ProductModel.h"

#include <exception>

namespace quorin {

namespace {

// A description says nothing to anyone: it only asks whether to go on.
class TQuietFeedback : public TLoadFeedback {
public:
    void ShowMessage(const std::string&) override {}
};

} // namespace

bool IsCompositeFile(const std::string& path)
{
    TQuietFeedback feedback;
    TNetCdfPointSession netCdf;
    TOpenOptions options;
    options.Read.Variable = "count";
    try {
        const TReadResult read = DescribeProduct(path, options, feedback, netCdf);
        // Both of the writer's wordings: every valid value, or only those
        // above zero for a geometric mean.
        return read.Model && read.Model->Variable == "count" &&
               read.Model->LongName.rfind("number of products with a valid value", 0) == 0;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace quorin
