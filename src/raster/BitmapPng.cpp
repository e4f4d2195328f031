#include "BitmapPng.h"

#include "Bitmap.h"

#include <QImage>
#include <QString>

namespace quorin {

bool SaveBitmapPng(const TBitmap& bitmap, const std::string& path)
{
    if (bitmap.Empty())
        return false;
    // A view of the pixels: the encoder reads the bitmap's own memory.
    const QImage view(bitmap.Bits(), bitmap.Width(), bitmap.Height(), qsizetype(bitmap.Stride()), QImage::Format_BGR888);
    return view.save(QString::fromStdString(path), "PNG");
}

} // namespace quorin
