// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "LineDataStream.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <string>
#include <vector>

// Builds binary line-file fixtures byte by byte, little-endian unless told.
class FixtureBytes {
public:
    // Each append method returns the builder itself, so a fixture reads as one chain in file
    // order.
    FixtureBytes& U8(std::uint8_t v) { FBytes.push_back(v); return *this; }
    // The cast to unsigned keeps the bit pattern: -1 becomes 0xFFFF, and Word then writes two
    // bytes of it.
    FixtureBytes& I16(std::int16_t v) { return Word(std::uint16_t(v), 2); }
    FixtureBytes& I32(std::int32_t v) { return Word(std::uint32_t(v), 4); }
    FixtureBytes& U32(std::uint32_t v) { return Word(v, 4); }
    FixtureBytes& Text(const std::string& s) { FBytes.insert(FBytes.end(), s.begin(), s.end()); return *this; }
    FixtureBytes& Zeros(std::size_t n) { FBytes.insert(FBytes.end(), n, 0); return *this; }
    // Affects the words appended from here on; bytes already held stay as they are, so set it
    // before the first word.
    FixtureBytes& BigEndian(bool on = true) { FBig = on; return *this; }

    // A boundary-file record: count, type, then (lon, lat) minutes.
    FixtureBytes& Record(std::uint8_t type, const std::vector<std::pair<int, int>>& minutes)
    {
        // Two points make 4 + 1 + 2 * 4 = 13 bytes.
        I32(std::int32_t(minutes.size())).U8(type);
        for (auto [lon, lat] : minutes)
            I16(std::int16_t(lon)).I16(std::int16_t(lat));
        return *this;
    }

    const std::vector<std::uint8_t>& Bytes() const { return FBytes; }
    std::size_t Size() const { return FBytes.size(); }
    quorin::TLineDataStream Stream() const { return quorin::TLineDataStream(FBytes); }
    FixtureBytes Truncated(std::size_t size) const
    {
        // Works on a copy, so one good fixture can be cut at several places. A size beyond the
        // present one would pad with zeros.
        FixtureBytes copy = *this;
        copy.FBytes.resize(size);
        return copy;
    }

private:
    FixtureBytes& Word(std::uint32_t v, int size)
    {
        for (int i = 0; i < size; ++i) {
            // The two-byte word 0x0102 is shifted by 0 then 8 when little-endian, giving 02 01,
            // and by 8 then 0 when big-endian, giving 01 02.
            const int shift = FBig ? 8 * (size - 1 - i) : 8 * i;
            FBytes.push_back(std::uint8_t(v >> shift));
        }
        return *this;
    }

    std::vector<std::uint8_t> FBytes;
    bool FBig = false;
};

// A folder of fixture files that disappears with the test.
class FixtureFolder {
public:
    std::string Path(const std::string& name) const { return FDir.filePath(QString::fromStdString(name)).toStdString(); }

    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const
    {
        const std::string path = Path(name);
        // A name may hold a folder, as in "sub/x.dat"; its parents must exist before the file can
        // be opened for writing.
        QDir().mkpath(QFileInfo(QString::fromStdString(path)).path());
        QFile file(QString::fromStdString(path));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
        return path;
    }
    std::string Write(const std::string& name, const std::string& text) const
    {
        return Write(name, std::vector<std::uint8_t>(text.begin(), text.end()));
    }

private:
    // Removes the folder when destroyed, so the paths handed out are good for as long as this
    // object lives.
    QTemporaryDir FDir;
};
