// SPDX-License-Identifier: GPL-3.0-or-later
#include "Stream.h"

namespace quorin {

// Finds the size by noting the position, seeking to the end and going back, and turns short
// transfers of Read and Write into exceptions. A count of zero or less moves nothing and raises
// nothing.
std::int64_t TStream::GetSize()
{
    const std::int64_t position = Seek(0, TSeekOrigin::soCurrent);
    const std::int64_t size = Seek(0, TSeekOrigin::soEnd);
    Seek(position, TSeekOrigin::soBeginning);
    return size;
}

void TStream::ReadBuffer(void* buffer, std::int32_t count)
{
    if (count > 0 && Read(buffer, count) != count)
        throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, std::int32_t count)
{
    if (count > 0 && Write(buffer, count) != count)
        throw EWriteError("Stream write error");
}

} // namespace quorin
