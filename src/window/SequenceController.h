// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "ProductSequence.h"

#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QAction;
class QLabel;
class QToolBar;

namespace quorin {

class TBackgroundLoad;
class TBackgroundSequence;
class TWindowServices;
class TimeBar;
struct TLoadedProduct;

// What the sequence asks of the window's own load, which reads the place
// the person waits for with its progress, preview and Cancel button, as it
// reads a file opened alone.
class TSequenceLoads {
public:
    // Reads the product at `place`, replacing a read that runs; the window
    // hands the result back through TSequenceController::PlaceLoadFinished.
    virtual void StartPlaceLoad(const QString& path, int place) = 0;
    // The window's own read runs (of a place or of a file alone), and the
    // place it reads (-1: none, or a file alone).
    virtual bool Reading() const = 0;
    virtual int PlaceReading() const = 0;
    // Gives up the window's read of a place the window has left.
    virtual void DropPlaceRead() = 0;
    // The wait cursor and the status bar's loading text and Cancel button.
    virtual void ShowBusy(bool busy) = 0;
    virtual bool Loading() const = 0;
    virtual void ShowLoadingText(const QString& text, const QString& tooltip) = 0;
    // Whether the window is to be maximised once a product shows; asking
    // forgets it.
    virtual bool TakeMaximise() = 0;
    virtual void SetLastFolder(const QString& folder) = 0;
    // Notes a read told: they stand in the status bar for a while.
    virtual void ShowNotes(const std::vector<std::string>& notes) = 0;

protected:
    ~TSequenceLoads() = default;
};

// A folder's products, or several files, as a sequence the window steps
// through: File > Open Folder..., finding the sequence on a thread of its
// own, the time bar and its keys (Page Up, Page Down, Home, End, Space),
// play, the neighbours read ahead and held so that a step shows at once,
// and the places whose products failed. It follows the session: the keys
// are enabled while a sequence of two or more is open, and what is held
// goes when the sequence is cleared.
class TSequenceController {
public:
    TSequenceController(TWindowServices& window, TSequenceLoads& loads);
    ~TSequenceController();
    // The time bar under the map and the sequence's label in the status
    // bar, once the window has its status bar.
    void CreateDisplay();

    QAction* OpenFolderAction() const { return FOpenFolder; }
    QAction* StepBackAction() const { return FStepBack; }
    QAction* StepForwardAction() const { return FStepForward; }
    QAction* FirstAction() const { return FFirst; }
    QAction* LastAction() const { return FLast; }
    QAction* PlayAction() const { return FPlay; }
    TimeBar* Bar() const { return FBar; }
    QToolBar* BarHolder() const { return FBarHolder; }
    QLabel* Label() const { return FLabel; }
    // How File > Open Folder... asks; an empty answer is a cancel.
    std::function<QString(const QString& folder)> AskFolder;

    // Finds the sequence of a folder, or of several files, on a thread of
    // its own, and opens it on its first product that can be shown.
    void Open(const QStringList& paths);
    // A file opened alone: the sequence being found is dropped, play stops,
    // and a place still being read is no longer waited for.
    void LeaveForFile();
    // A sequence being found, or a place whose product is still read.
    bool Busy() const;
    void Cancel();
    // The window's own read of `place` ended.
    void PlaceLoadFinished(TBackgroundLoad& load, int place);

    void ShowAt(int place);
    void Step(int delta);
    void SetPlaying(bool playing);
    bool Playing() const { return FPlayTimer.isActive(); }
    std::vector<int> HeldPlaces() const;
    bool ReadingAhead() const;
    std::vector<int> FailedPlaces() const;
    QStringList Details() const { return FDetails; }
    // Lines to add to the details (what an export left out), and the
    // label's text in their stead when not empty.
    void AddDetails(const QStringList& lines, const QString& text);

private:
    void CreateActions();
    void OpenFolder();
    void Built(unsigned id);
    void Begin(TProductSequence sequence, QStringList details);
    void Cleared();
    void Install(int place, const TLoadedProduct& held);
    void MarkFailed(int place, const std::string& text, const std::string& reason);
    void ReturnToShownPlace();
    bool WaitingForPlace() const;
    void DropFarProducts();
    void StartReadAhead();
    void ReadAheadFinished(unsigned id);
    void PlayTick();
    void UpdateBar();
    QString BarDates() const;
    void UpdateActions();
    bool PlaceFailed(int place) const { return FFailures.contains(place); }
    void SetTitle(const QString& title);

    TWindowServices& FWindow;
    TSequenceLoads& FLoads;
    QAction* FOpenFolder = nullptr;
    QAction* FStepBack = nullptr;
    QAction* FStepForward = nullptr;
    QAction* FFirst = nullptr;
    QAction* FLast = nullptr;
    QAction* FPlay = nullptr;
    TimeBar* FBar = nullptr;
    QToolBar* FBarHolder = nullptr;
    QLabel* FLabel = nullptr;

    std::unique_ptr<TBackgroundSequence> FBuild;
    unsigned FBuildId = 0;
    std::vector<std::pair<unsigned, std::unique_ptr<TBackgroundSequence>>> FRetiredBuilds;
    // Products read, or being read, for places near the window's.
    struct THeldProduct {
        int Place = 0;
        std::shared_ptr<TLoadedProduct> Product;
        std::unique_ptr<TBackgroundLoad> Load;
        unsigned Id = 0;
    };
    std::vector<THeldProduct> FHeld;
    unsigned FReadAheadId = 0;
    std::vector<std::pair<unsigned, std::unique_ptr<TBackgroundLoad>>> FRetiredAhead;
    std::map<int, std::pair<std::string, std::string>> FFailures;
    QStringList FDetails;
    QTimer FPlayTimer;
};

} // namespace quorin
