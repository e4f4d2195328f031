// SPDX-License-Identifier: GPL-3.0-or-later
#include "OpenProduct.h"

#include "CompressedTwin.h"
#include "ProductError.h"
#include "ProductFiles.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

using namespace quorin;
namespace fs = std::filesystem;

namespace {

// Checks how OpenProduct handles a .bz2 product under both twin policies, in success, failure and
// cancellation. A pattern product is compressed with the bzip2 command and opened; the tests then
// look at the path that was read, the cells, the recorded decompression calls and the folder's
// contents. Folder listings are compared as sets of names, so an unexpected extra file fails a
// test just as a missing one does. Twins left by one step change what the next open does, so the
// tests remove them between cases.
std::set<std::string> FilesIn(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// The order of the checks matters: comparing the bytes is valid only once both models have cells
// and agree in rows, columns and cell type, because the length is taken from the first model
// alone.
bool SameCells(const TProductModel& a, const TProductModel& b)
{
    return a.HasCells() && b.HasCells() && a.Rows == b.Rows && a.Columns == b.Columns && a.CellType == b.CellType &&
           std::memcmp(a.Cells, b.Cells, a.CellCount() * a.CellWidth()) == 0;
}

// Reports a cancel only after two decompression calls have been recorded, so the open gets through
// the decompression before it is told to stop.
class TCancelAfterDecompressing : public RecordingFeedback {
public:
    bool Cancelled() const override { return Decompressing.size() >= 2; }
};

} // namespace

// A .bz2 product opens through a twin on disk or in memory: both give the
// plain file's cells; the memory policy writes nothing, yet still reads a
// fresh twin that is there already, beside the .bz2 or in the cache.
TEST(OpenProduct, TwinPoliciesGiveThePlainCells)
{
    enum class TTwinAt { None, Beside, Cache };
    struct Case {
        const char* what;
        TTwinPolicy policy;
        TTwinAt twinThere;
        bool readsTwin;   // the file read is the twin
        bool writesTwin;  // the folder gains the twin
    };
    const Case cases[] = {
        {"twin policy, first open", TTwinPolicy::Twin, TTwinAt::None, true, true},
        {"twin policy, twin there", TTwinPolicy::Twin, TTwinAt::Beside, true, false},
        {"memory policy, no twin", TTwinPolicy::Memory, TTwinAt::None, false, false},
        {"memory policy, fresh twin there", TTwinPolicy::Memory, TTwinAt::Beside, true, false},
        {"memory policy, fresh twin in the cache", TTwinPolicy::Memory, TTwinAt::Cache, true, false},
    };
    // The cache has a folder of its own, so twins put there do not appear in the listings of the
    // product's folder.
    TempDir dir, cacheDir;
    const TTwinCache cache{cacheDir.Path().string(), TTwinCache::DefaultTwinCacheLimit};
    const std::string plain = dir.File("P.L3m_MO_CHL_index_9km");
    WritePatternProduct(plain);
    // The -k option keeps the plain file, which is needed both as the reference and as the source
    // of the cached twin.
    ASSERT_EQ(std::system(("bzip2 -9 -k -f '" + plain + "'").c_str()), 0);
    const std::string compressed = plain + ".bz2";
    RecordingFeedback plainFeedback;
    const TOpenedProduct reference = OpenProduct(plain, {}, plainFeedback);
    ASSERT_EQ(reference.FileRead, plain);
    EXPECT_TRUE(plainFeedback.Decompressing.empty());

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both possible twins go first, so a case meets only the one it sets up itself. Removing a
        // file that does not exist is no error.
        fs::remove(TwinPath(compressed));
        const std::string cached = CachedTwinPath(compressed, cache);
        fs::remove(cached);
        // The twin is made by a real open with default options, so the case begins with exactly
        // what such an open leaves.
        if (c.twinThere == TTwinAt::Beside) {
            RecordingFeedback first;
            OpenProduct(compressed, {}, first);
            ASSERT_TRUE(fs::exists(TwinPath(compressed)));
        }
        if (c.twinThere == TTwinAt::Cache) {
            // As a read-only folder's open leaves it: the plain bytes with the .bz2's time.
            fs::copy_file(plain, cached);
            // The copy has a time of its own; giving it the time of the .bz2 is what makes it
            // count as fresh.
            fs::last_write_time(cached, fs::last_write_time(compressed));
        }
        const std::string twin = c.twinThere == TTwinAt::Cache ? cached : TwinPath(compressed);
        // Listed after the twin has been set up, so the comparison below shows only what the
        // tested open adds.
        const std::set<std::string> before = FilesIn(dir.Path().string());
        TOpenOptions options;
        options.Twin = c.policy;
        options.Cache = cache;
        RecordingFeedback feedback;
        const TOpenedProduct opened = OpenProduct(compressed, options, feedback);
        EXPECT_EQ(opened.FileRead, c.readsTwin ? twin : compressed);
        EXPECT_TRUE(opened.Read.Notice.empty()) << opened.Read.Notice;
        EXPECT_TRUE(SameCells(*opened.Read.Model, *reference.Read.Model));
        std::set<std::string> expected = before;
        if (c.writesTwin)
            expected.insert(fs::path(TwinPath(compressed)).filename().string());
        EXPECT_EQ(FilesIn(dir.Path().string()), expected);
        EXPECT_EQ(feedback.Decompressing.empty(), c.twinThere != TTwinAt::None) << "decompressed only without a twin";
    }
}

// The .bz2 stage's failures name the product and carry the decompression's
// reason, whatever the policy. A cancel that comes once the decompression
// is done still ends the open; only the twin policy keeps what it made, a
// complete twin that the next open reuses.
TEST(OpenProduct, DecompressionFailuresNameTheProduct)
{
    struct TDamage {
        const char* what;
        const char* name;
        const char* command; // writes the .bz2
        const char* reason;  // how the reason starts
    };
    // The three inputs fail at different stages: the data is not bzip2 at all, it unpacks to
    // nothing, or it unpacks properly to 4000 letters that are no product.
    const TDamage damages[] = {
        {"not bzip2 data", "D.L3m_MO_CHL_index_9km.bz2", "printf 'BZh9 not really bzip2 data' >", "error -"},
        {"an empty stream", "E.L3m_MO_CHL_index_9km.bz2", "printf '' | bzip2 >", "The compressed file holds no data"},
        {"no product inside", "N.L3m_MO_CHL_index_9km.bz2", "head -c 4000 /dev/zero | tr '\\0' x | bzip2 >",
         "The compressed file holds no product"},
    };
    TempDir dir;
    const std::string plain = dir.File("P.L3m_MO_CHL_index_9km");
    WritePatternProduct(plain);
    // Without -k the plain file disappears, so the folder starts with the .bz2 alone.
    ASSERT_EQ(std::system(("bzip2 -9 -f '" + plain + "'").c_str()), 0);
    std::set<std::string> files{"P.L3m_MO_CHL_index_9km.bz2"};
    for (const TDamage& damage : damages) {
        const std::string path = dir.File(damage.name);
        // Each command ends in a redirection, so the path appended here becomes its output file.
        ASSERT_EQ(std::system((std::string(damage.command) + " '" + path + "'").c_str()), 0) << damage.what;
        files.insert(damage.name);
    }
    for (const TTwinPolicy policy : {TTwinPolicy::Twin, TTwinPolicy::Memory}) {
        SCOPED_TRACE(policy == TTwinPolicy::Twin ? "twin" : "memory");
        TOpenOptions options;
        options.Twin = policy;
        for (const TDamage& damage : damages) {
            SCOPED_TRACE(damage.what);
            const std::string path = dir.File(damage.name);
            RecordingFeedback feedback;
            try {
                OpenProduct(path, options, feedback);
                ADD_FAILURE() << "a damaged .bz2 opened";
            } catch (const EDecompressionFailed& failure) {
                EXPECT_EQ(std::string(failure.what()), "Error with file:  " + path);
                // Only the start of the reason is compared, since the rest may vary.
                EXPECT_EQ(ReasonOf(failure).rfind(damage.reason, 0), 0u) << ReasonOf(failure);
            }
        }
        EXPECT_EQ(FilesIn(dir.Path().string()), files) << "nothing is left behind";

        // A twin already there would be read without decompressing, and the cancel, which waits
        // for decompression calls, would never come.
        fs::remove(TwinPath(plain + ".bz2"));
        TCancelAfterDecompressing cancelling;
        EXPECT_THROW(OpenProduct(plain + ".bz2", options, cancelling), ELoadCancelled);
        std::set<std::string> expected = files;
        // The kept twin is named after the product, with .hdf4 in place of .bz2.
        if (policy == TTwinPolicy::Twin)
            expected.insert("P.L3m_MO_CHL_index_9km.hdf4");
        EXPECT_EQ(FilesIn(dir.Path().string()), expected);
        // Clears the kept twin, so the memory policy's round starts from the original files again.
        fs::remove(TwinPath(plain + ".bz2"));
    }
}
