// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "ExportCells.h"
#include "JobProgress.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QAction;

namespace quorin {

class TBackgroundAnimation;
class TBackgroundTask;
class TLoadFeedback;
class TRegionController;
class TWindowServices;

// What the window writes for other programs, each on a thread of its own
// behind the window's progress dialog, which stops it: File > Export
// Animation... (the sequence, one frame a product, as --animate writes it,
// with the view's projection, centre, graticule and lines) and File >
// Export... (the product shown, of the region drawn when there is one, as
// --export writes it, or the picture as the view draws it). It owns both
// actions, enabled by what the session shows and while no export of their
// kind runs.
class TExportController {
public:
    TExportController(TWindowServices& window, const TRegionController& region);
    ~TExportController();

    QAction* AnimationAction() const { return FAnimationAction; }
    QAction* ProductAction() const { return FProductAction; }

    bool ExportAnimation(const QString& fileName);
    bool Exporting() const { return FAnimation != nullptr; }
    void CancelAnimation();
    bool ExportShownProduct(const QString& fileName, bool picture);
    bool ExportingProduct() const { return FProduct != nullptr; }
    void CancelProduct();

    // The file dialogs; an empty answer is a cancel. The product's dialog:
    // `filter` holds the kind offered first and comes back with the kind chosen.
    std::function<QString(const QString& suggestion)> AskAnimationFile;
    std::function<QString(const QString& suggestion, QString& filter)> AskProductFile;
    // The products an animation left out, for the sequence's details, and
    // the line that says how many.
    std::function<void(const QStringList& left, const QString& text)> OnLeftOut;
    // The view's frame rate, for the animation's.
    std::function<int()> FramesPerSecond;
    static QString ProductFilters();
    // The animation dialog's kinds, GIF first.
    static QString AnimationFilters();

private:
    void AskAnimation();
    void AnimationFinished();
    void AskProduct();
    bool ExportShownPicture(const QString& fileName);
    void StartProductExport(const QString& fileName, std::function<void(TLoadFeedback&)> work);
    void ProductFinished();
    // The cells of the region drawn, as an export writes them; nothing
    // without a region. ERegionNotExportable when they make no grid.
    std::optional<TExportCells> ShownExportCells(const TProductModel& model) const;
    void UpdateActions();

    TWindowServices& FWindow;
    const TRegionController& FRegion;
    QAction* FAnimationAction = nullptr;
    QAction* FProductAction = nullptr;
    TJobProgress FProgress;
    std::unique_ptr<TBackgroundAnimation> FAnimation;
    std::unique_ptr<TBackgroundTask> FProduct;
    QString FProductFile;
    std::string FProductNotes; // what the export's thread had to say
};

} // namespace quorin
