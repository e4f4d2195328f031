// SPDX-License-Identifier: GPL-3.0-or-later
// File > Export...: the product shown written as its name's extension says,
// on a thread of its own; what cannot be written is told, and a cancelled
// or refused export leaves nothing behind.
#include "WindowFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QStatusBar>
#include <netcdf.h>

#include <cmath>
#include <fstream>
#include <unistd.h>

using namespace quorin;

namespace {

// Tests of exporting the shown product, through ExportShownProduct with a given name or through
// the menu with a stubbed file dialog. The call returns whether an export started; the writing
// then goes on in the background, so each test waits here before it looks at files, messages or
// the status bar. The wait keeps the event loop running for up to 60 seconds, and ends at once
// when nothing was started. Results are judged from outside: the first bytes of a file, cells read
// back with the netCDF library, and the folder's full listing.
bool WaitForExport(TFormQuorin& form)
{
    return QTest::qWaitFor([&form] { return !form.ExportingProduct(); }, 60000);
}

// The files of a folder, hidden ones (the writer's temporaries) included.
QStringList FilesIn(const TempDir& dir)
{
    // QDir lists by name unless told otherwise, so the result can be compared with a literal list
    // in that order.
    return QDir(QString::fromStdString(dir.File(""))).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

std::string Head(const std::string& path, std::size_t bytes)
{
    std::ifstream in(path, std::ios::binary);
    std::string head(bytes, '\0');
    in.read(head.data(), std::streamsize(bytes));
    // Cut to what was really read: a short file gives fewer bytes and a missing one an empty
    // string, and neither matches the expected head.
    head.resize(std::size_t(in.gcount()));
    return head;
}

// The value the netCDF file holds at a row (from the north) and column.
float NetCdfValue(const std::string& path, std::size_t row, std::size_t column)
{
    int id = -1, variable = -1;
    float value = 0;
    EXPECT_EQ(nc_open(path.c_str(), NC_NOWRITE, &id), NC_NOERR);
    int count = 0;
    nc_inq_nvars(id, &count);
    // netCDF numbers its variables from 0. The product's grid is recognised by its two dimensions,
    // so the test needs no variable name, and one-dimensional variables are passed over.
    for (int v = 0; v < count; ++v) {
        int dimensions = 0;
        nc_inq_varndims(id, v, &dimensions);
        if (dimensions == 2)
            variable = v;
    }
    const std::size_t start[2] = {row, column}, one[2] = {1, 1};
    EXPECT_EQ(nc_get_vara_float(id, variable, start, one, &value), NC_NOERR);
    nc_close(id);
    return value;
}

} // namespace

TEST(WindowExport, TheProductShownIsWrittenAsTheExtensionSays)
{
    PatternWindow window;
    const TProductModel& model = *window.form.Document().Model();
    struct Case {
        const char* name;
        std::string file;
        bool picture;
        std::string head; // the file's first bytes
    };
    // A little-endian TIFF starts with "II" and the number 42, which is an asterisk in ASCII. In
    // the netCDF row the escape ends before the H, as that is no hexadecimal digit. The KMZ row
    // asks for values, yet has to succeed.
    const std::vector<Case> cases = {
        {"GeoTIFF", window.dir.File("out.tif"), false, "II*"},
        {"netCDF-4 (HDF5 inside)", window.dir.File("out.nc"), false, "\x89HDF"},
        {"GeoTIFF of the picture", window.dir.File("picture.tif"), true, "II*"},
        {"KMZ (a zip), a picture whatever asked", window.dir.File("out.kmz"), false, std::string("PK\x03\x04", 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(window.form.ExportShownProduct(QString::fromStdString(c.file), c.picture));
        // Looked at before the event loop runs again, while the export just started still counts
        // as running.
        EXPECT_FALSE(window.form.MenuFileExport->isEnabled()) << "one export at a time";
        ASSERT_TRUE(WaitForExport(window.form));
        EXPECT_TRUE(window.messages.isEmpty()) << window.messages.join("\n").toStdString();
        EXPECT_EQ(Head(c.file, c.head.size()), c.head);
        EXPECT_TRUE(window.form.MenuFileExport->isEnabled());
        EXPECT_TRUE(window.form.statusBar()->currentMessage().startsWith("Exported"));
    }
    // The netCDF file's cells are the product's, row for row.
    for (const auto& [row, column] : std::vector<std::pair<int, int>>{{0, 0}, {700, 1234}, {2159, 4319}}) {
        SCOPED_TRACE(std::to_string(row) + "," + std::to_string(column));
        const float expected = model.ValueAt(row, column);
        const float written = NetCdfValue(window.dir.File("out.nc"), std::size_t(row), std::size_t(column));
        // NaN equals nothing, itself included, so a cell without a value needs a check of its own.
        if (std::isnan(expected))
            EXPECT_TRUE(std::isnan(written));
        else
            EXPECT_EQ(written, expected);
    }
    // Hidden files are listed too, so a temporary whose name begins with a dot would be found.
    EXPECT_EQ(FilesIn(window.dir).filter(".quorin-").size(), 0) << "no temporary left";
}

TEST(WindowExport, TheDialogsKindGivesANameWithoutExtensionItsOwn)
{
    PatternWindow window;
    QString offered;
    window.form.AskProductExportFile = [&](const QString& suggestion, QString& filter) {
        offered = suggestion;
        // The filter is passed by reference: the dialog's answer is both the returned name and the
        // kind set here. The name "chosen" has no extension, so "chosen.nc" can come only from
        // this kind.
        filter = "netCDF-4 of the values (*.nc)";
        return QString::fromStdString(window.dir.File("chosen"));
    };
    window.form.MenuFileExport->trigger();
    ASSERT_TRUE(WaitForExport(window.form));
    // The suggestion keeps the product's base name and puts .tif in place of .hdf.
    EXPECT_TRUE(offered.endsWith("pattern-9km.tif")) << offered.toStdString();
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(window.dir.File("chosen.nc"))));
}

// A name's own known extension says what is written, whatever kind was
// chosen; a name whose extension is none the kinds know gets the chosen
// kind's, rather than being refused.
TEST(WindowExport, ANameOfAnotherExtensionThanTheKindChosenIsWrittenAsItSays)
{
    PatternWindow window;
    struct TRow {
        const char* Typed;
        const char* Filter;
        const char* Written;
    };
    // In the first row .nc is known and wins over the GeoTIFF kind. In the second .v2 is unknown,
    // so .nc is added after it and the typed name stays whole.
    const TRow rows[] = {
        {"may.nc", "GeoTIFF of the values (*.tif *.tiff)", "may.nc"},
        {"may.v2", "netCDF-4 of the values (*.nc)", "may.v2.nc"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Typed);
        window.messages.clear();
        window.form.AskProductExportFile = [&](const QString&, QString& filter) {
            filter = row.Filter;
            return QString::fromStdString(window.dir.File(row.Typed));
        };
        window.form.MenuFileExport->trigger();
        ASSERT_TRUE(WaitForExport(window.form));
        EXPECT_TRUE(window.messages.isEmpty()) << window.messages.join('\n').toStdString();
        EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(window.dir.File(row.Written))));
    }
}

TEST(WindowExport, WhatCannotBeWrittenIsToldAndLeavesNothing)
{
    PatternWindow window;
    const auto size = QFileInfo(QString::fromStdString(window.product)).size();
    // The product under a name an export takes.
    const std::string same = window.dir.File("same.tif");
    // A hard link gives the same file a second name, so comparing paths would not show that the
    // target is the product. Opening it for writing would destroy the data being exported.
    ASSERT_EQ(::link(window.product.c_str(), same.c_str()), 0);
    struct Case {
        const char* name;
        std::string file;
        // False means the call itself refuses and no thread runs. Either way the window has to
        // tell exactly one message.
        bool starts;         // the export starts, and fails on its thread
        const char* message; // the start of what the window tells
    };
    const std::vector<Case> cases = {
        {"an extension of no export", window.dir.File("out.png"), false, "Cannot export to"},
        {"a CSV of the whole globe", window.dir.File("out.csv"), false, "A CSV export needs a region"},
        {"the product itself under another name", same, true, "Cannot write"},
        {"a folder that is not there", window.dir.File("missing/out.tif"), true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.messages.clear();
        EXPECT_EQ(window.form.ExportShownProduct(QString::fromStdString(c.file)), c.starts);
        ASSERT_TRUE(WaitForExport(window.form));
        ASSERT_EQ(window.messages.size(), 1);
        EXPECT_TRUE(window.messages.front().startsWith(c.message)) << window.messages.front().toStdString();
        // The link was there before the export and has to remain, so only the other targets must
        // be absent.
        if (c.file != same) {
            EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(c.file)));
        }
    }
    EXPECT_EQ(QFileInfo(QString::fromStdString(window.product)).size(), size) << "the product is untouched";
    // The whole listing is compared, so a leftover under whatever name fails the test, not just
    // one at the target's path.
    EXPECT_EQ(FilesIn(window.dir), (QStringList{"pattern-9km.hdf", "same.tif"}));
}

TEST(WindowExport, ACancelLeavesNoFile)
{
    PatternWindow window;
    const std::string file = window.dir.File("cancelled.nc");
    ASSERT_TRUE(window.form.ExportShownProduct(QString::fromStdString(file)));
    // Cancelling only asks the export to stop; the wait that follows lets it end and clear up
    // before the folder is listed.
    window.form.CancelProductExport();
    ASSERT_TRUE(WaitForExport(window.form));
    // A cancel is the person's own wish and no failure, so it is told in the status bar and not in
    // a message box.
    EXPECT_TRUE(window.messages.isEmpty()) << window.messages.join("\n").toStdString();
    EXPECT_TRUE(window.form.statusBar()->currentMessage().startsWith("Export cancelled"));
    EXPECT_EQ(FilesIn(window.dir), QStringList{"pattern-9km.hdf"});
}
