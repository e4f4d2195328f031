// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "Job.h"
#include "JobProgress.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <string>

class QAction;
class QDockWidget;
class QPlainTextEdit;

namespace quorin {

class ComparisonOverlay;
class TWindowServices;
struct TLoadedProduct;
struct TWindowComparison;

// The product shown set against another: File > Compare With... and End
// Comparison, View > Swipe or Change (S), the job that reads and compares
// the other product on a thread of its own with its progress dialog, the
// swipe and change view over the map, and the dock with the figures. A
// comparison is with one product: it ends when the session leaves it.
class TComparisonController {
public:
    explicit TComparisonController(TWindowServices& window);
    ~TComparisonController();
    // The overlay over the map and the dock, once the window has its map.
    void CreateDisplay();

    QAction* CompareAction() const { return FCompare; }
    QAction* EndAction() const { return FEnd; }
    QAction* SwipeAction() const { return FSwipe; }
    ComparisonOverlay* Overlay() const { return FOverlay; }
    QDockWidget* Panel() const { return FPanel; }
    QPlainTextEdit* Figures() const { return FFigures; }

    // Sets the product shown against `other` (read with the same variable).
    // False when no product is shown or one is loading.
    bool CompareWith(const QString& other);
    bool Comparing() const { return FComparison != nullptr; }
    bool Running() const { return FJobs.Current() != nullptr; }
    // The other product's file, while a comparison runs or is shown.
    QString OtherFile() const { return FOtherFile; }
    void End();
    // The swipe or the change view.
    void SwitchView();
    bool ShowingChange() const;
    // The change, while the view shows it; null otherwise.
    const TLoadedProduct* ChangeShown() const;
    // The change under a place of the map, for the read-out of the change view.
    std::string ChangeValueText(double lat, double lon) const;
    // The values of both products at a place, named A and B, for the
    // read-out of the change view, where the colour under the pointer is
    // the change's, not a value of the product's scale.
    std::string SidesValueText(double lat, double lon) const;

    // How the file dialog asks for the other product; an empty answer is a cancel.
    std::function<QString(const QString& folder)> AskFile;

private:
    void Finished(std::uint64_t id, std::unique_ptr<TWindowComparison>& result);
    void UpdateActions();
    void RedrawLines();

    TWindowServices& FWindow;
    QAction* FCompare = nullptr;
    QAction* FEnd = nullptr;
    QAction* FSwipe = nullptr;
    ComparisonOverlay* FOverlay = nullptr;
    QDockWidget* FPanel = nullptr;
    QPlainTextEdit* FFigures = nullptr;
    TJobProgress FProgress;
    TJobSlot FJobs;
    std::unique_ptr<TWindowComparison> FComparison;
    QString FOtherFile;
};

} // namespace quorin
