// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZelCartography.h"
#include "DefaultBoundaryFile.h"

namespace quorin {

namespace {
// Keeps the overlay's segments in a vector of owning pointers, so a segment stays at its address
// while the vector is reallocated. AddSegment grows the list through SetCapacity, and a visit
// keeps its position in the caller's index, not in the list.
constexpr std::size_t InitialCapacity = 1500;
// Long files grow the list in large steps rather than one by one.
constexpr std::size_t CapacityStep = 5000;
} // namespace

TCartogList::TCartogList()
{
    FItems.reserve(InitialCapacity);
    DefaultFileNames = DefaultBoundaryFiles();
    DefaultFileName = DefaultFileNames.empty() ? std::string() : DefaultFileNames.front();
}

TCartogList::~TCartogList()
{
    // Only the base Clear runs here; a derived list has already gone.
    TCartogList::Clear();
}

void TCartogList::Clear()
{
    for (auto& segment : FItems)
        segment.reset();
    MaxPoints = 0;
    // Swapping with an empty vector releases the storage, which clear() would keep.
    std::vector<std::unique_ptr<TLineSegment>>().swap(FItems);
}

void TCartogList::SetCapacity(std::size_t capacity)
{
    // A capacity below the count is ignored, so no segment is dropped here.
    if (capacity < FItems.size() || capacity == FItems.capacity())
        return;
    if (capacity > FItems.capacity()) {
        FItems.reserve(capacity);
        return;
    }
    // reserve never shrinks a vector, so the pointers move into a smaller one.
    std::vector<std::unique_ptr<TLineSegment>> smaller;
    smaller.reserve(capacity);
    for (auto& segment : FItems)
        smaller.push_back(std::move(segment));
    FItems.swap(smaller);
}

int TCartogList::AddSegment(std::unique_ptr<TLineSegment> segment)
{
    FItems.push_back(std::move(segment));
    // With room for exactly 1500, the 1500th append already asks for 6500.
    if (FItems.size() == FItems.capacity())
        SetCapacity(FItems.size() + CapacityStep);
    return int(FItems.size()) - 1;
}

TLineSegment* TCartogList::FirstSegment(int& index) const
{
    // NextSegment resumes at 1; in an empty list it returns nullptr there.
    index = 1;
    return FItems.empty() ? nullptr : FItems.front().get();
}

TLineSegment* TCartogList::NextSegment(int& index) const
{
    TLineSegment* segment = index >= 0 && index < Count() ? FItems[std::size_t(index)].get() : nullptr;
    ++index;
    return segment;
}

} // namespace quorin
