// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "ProductDocument.h"
#include "ProductSequence.h"
#include "SharedScale.h"

#include <functional>
#include <string>
#include <vector>

namespace quorin {

struct TLoadedProduct;

// The product the window shows and what it belongs to: the document, the
// sequence stepped through and the window's place in it, the colour scale
// the sequence shares and the person's colour scale of each variable.
// Features do not call each other when the product changes: they listen
// here, and the session announces each change in one fixed order.
//
// A product replacing the one shown announces Leaving (before the document
// changes: a comparison with the old product ends), then, for a file opened
// alone, Cleared (the sequence before it is gone), then Shown once the kept
// colour scale of its variable is applied. A colour scale chosen for the
// product shown announces ScaleChanged. A sequence opened announces
// Cleared, for the one before it, then Begun before its first product.
// The lines over the product (the graticule, the person's overlays)
// changed announces LinesChanged.
class TSession {
public:
    struct TListener {
        std::function<void()> Leaving = {};
        std::function<void()> Shown = {};
        std::function<void()> Cleared = {};
        std::function<void()> ScaleChanged = {};
        std::function<void()> Begun = {};
        std::function<void()> LinesChanged = {};
    };

    explicit TSession(const std::string& boundaryFile = {});

    TProductDocument& Document() { return FDocument; }
    const TProductDocument& Document() const { return FDocument; }

    // The products the window steps through: a sequence of one while a
    // single file is open, empty before the first product.
    const TProductSequence& Sequence() const { return FSequence; }
    // Opened as a sequence (a folder, several files), not as one file.
    bool SequenceOpen() const { return FSequenceOpen; }
    // The place the window is at (its product may still be read), and the
    // place whose product the view shows; -1 before the first product.
    int Place() const { return FPlace; }
    int ShownPlace() const { return FShownPlace; }
    void SetPlace(int place) { FPlace = place; }
    // A new sequence, at no place yet; the sequence before it is cleared,
    // and Begun announced.
    void BeginSequence(TProductSequence sequence);
    // Back to a single file or to nothing: announces Cleared.
    void EndSequence();

    // A product opened alone: shown as a sequence of one.
    void ShowAlone(TLoadedProduct& loaded, const std::string& fileName, TLoadFeedback& feedback);
    // The product of a place of the sequence; the first one shown sets the
    // colour scale the others take.
    void ShowPlace(int place, TLoadedProduct& loaded, TLoadFeedback& feedback);
    // The product on screen as the person named it (a .bz2, not its twin);
    // "" with none.
    std::string ShownProductPath() const;

    // What a read of the sequence's products applies on its own thread so
    // that they take the shared colour scale; empty before one is known.
    std::function<bool(TProductModel&)> SharedScaleAdjust() const;
    // Shows the product in a colour scale of the person's own (empty: the
    // product's own) and keeps it for the product's variable. False, with
    // the problem reported, when it cannot show this product.
    bool SetColourScale(const TScaleChoice& choice);
    // The lines drawn over the product: the graticule, and the person's own
    // overlays (AddOverlay raises as the document's does, changing nothing).
    void SetGraticule(bool drawn);
    void AddOverlay(const std::string& fileName);
    void RemoveOverlay(std::size_t index);

    // Listeners hear of each change in the order they were added.
    void Listen(TListener listener) { FListeners.push_back(std::move(listener)); }
    // Where the session's problems go (a message and its reason).
    std::function<void(const std::string& text, const std::string& reason)> ReportProblem;

private:
    void ApplySavedColourScale();
    void Announce(std::function<void()> TListener::*event) const;
    void Problem(const std::string& text, const std::string& reason) const;

    TProductDocument FDocument;
    TProductSequence FSequence;
    bool FSequenceOpen = false;
    int FPlace = -1;
    int FShownPlace = -1;
    TSharedScale FSharedScale;
    std::vector<TListener> FListeners;
};

} // namespace quorin
