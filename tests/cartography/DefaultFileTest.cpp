// SPDX-License-Identifier: GPL-3.0-or-later
#include "DefaultBoundaryFile.h"
#include "FixtureBytes.h"
#include "RegistryVariables.h"
#include "ZelCartography.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPoint>
#include <QSettings>

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

using namespace quorin;

namespace {

// The whole test program reads its settings from a configuration folder of
// its own, set before anything reads settings (the settings store keeps the
// folder it first finds).
QTemporaryDir& ConfigFolder()
{
    // Built on the first call, so the initialiser of ConfigFolderSet can use it whatever the order
    // of static initialisation. It lives until the program ends.
    static QTemporaryDir folder;
    return folder;
}
// Runs as part of static initialisation, before a test body can create a QSettings object.
const bool ConfigFolderSet = [] {
    qputenv("XDG_CONFIG_HOME", ConfigFolder().path().toUtf8());
    return true;
}();

// An invalid value, as in SetAppPath({}), removes the entry. The settings object writes its
// changes out when it is destroyed at the end of this function, so a following ReadAppPath finds
// them on disk.
void SetAppPath(const QVariant& value)
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "Corvanel", "App Paths");
    if (value.isValid())
        settings.setValue("Orbilux", value);
    else
        settings.remove("Orbilux");
}

// Changes the process's current folder for one scope. The destructor puts the old one back even
// when a failed ASSERT leaves the test early.
class CurrentFolder {
public:
    // The old folder is read in the initialiser list, before the body changes it.
    explicit CurrentFolder(const std::string& path) : FSaved(QDir::currentPath())
    {
        QDir::setCurrent(QString::fromStdString(path));
    }
    ~CurrentFolder() { QDir::setCurrent(FSaved); }

private:
    QString FSaved;
};

std::string BesideProgram() { return (QCoreApplication::applicationDirPath() + "/Countries.dat").toStdString(); }

// Lays out the places a search can look in. Each Countries.dat holds a different text, and Empty
// gets a readme so that the folder exists without a boundary file.
class DefaultFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ConfigFolderSet);
        folder.Write("Sibling/Countries.dat", std::string("sibling"));
        folder.Write("Here/Countries.dat", std::string("here"));
        folder.Write("Empty/readme", std::string());
    }
    // The configuration folder is shared by the whole program, so a value left behind would steer
    // the search in later tests.
    void TearDown() override { SetAppPath({}); }

    FixtureFolder folder;
};

} // namespace

TEST(AppPaths, ValueComesFromTheUsersConfigurationFolder)
{
    SetAppPath(QString("/opt/orbilux/orbilux"));
    EXPECT_TRUE(QFileInfo::exists(ConfigFolder().filePath("Corvanel/App Paths.conf")));
    EXPECT_EQ(ReadAppPath("Orbilux"), "/opt/orbilux/orbilux");
    EXPECT_EQ(ReadAppPath("Other"), "");
    SetAppPath({});
    EXPECT_EQ(ReadAppPath("Orbilux"), "");
}

TEST(AppPaths, ValuesThatAreNoStringGiveAnEmptyPath)
{
    // These variants are all valid, so SetAppPath stores them instead of removing the entry. The
    // empty path therefore comes from how ReadAppPath treats a stored value that is no string.
    for (const QVariant& value : {QVariant(QStringList{"/a/b", "/c/d"}), QVariant(QPoint(1, 2)), QVariant(QByteArray("\x01\x02"))}) {
        SCOPED_TRACE(value.typeName());
        SetAppPath(value);
        EXPECT_EQ(ReadAppPath("Orbilux"), "");
    }
    SetAppPath({});
}

// Only the App Paths section of the current user counts: a value that the
// settings store would otherwise take from the vendor's shared section is no
// value at all.
TEST(AppPaths, VendorWideValueIsNotTaken)
{
    // Settings opened with only the organisation name go into the vendor's shared file, where
    // QSettings by default also looks for a key that the application's own file lacks.
    QSettings vendorWide(QSettings::NativeFormat, QSettings::UserScope, "Corvanel");
    vendorWide.setValue("Orbilux", QString("/opt/elsewhere/orbilux"));
    // The object stays alive until the end of the test, so the value has to be written out
    // explicitly before the file is looked for.
    vendorWide.sync();
    // Without this file the empty path below would prove nothing.
    ASSERT_TRUE(QFileInfo::exists(ConfigFolder().filePath("Corvanel.conf")));
    SetAppPath({});
    EXPECT_EQ(ReadAppPath("Orbilux"), "");
    SetAppPath(QString("/opt/orbilux/orbilux"));
    EXPECT_EQ(ReadAppPath("Orbilux"), "/opt/orbilux/orbilux");
    SetAppPath({});
    vendorWide.remove("Orbilux");
}

TEST(AppPaths, FolderIsEverythingUpToTheLastSlash)
{
    // The folder keeps its slash, so a file name can be appended directly. The last element counts
    // as a file name even where a folder was meant: "/opt/orbilux" gives "/opt/".
    EXPECT_EQ(FolderOf("/opt/orbilux/orbilux"), "/opt/orbilux/");
    EXPECT_EQ(FolderOf("/opt/orbilux/"), "/opt/orbilux/");
    EXPECT_EQ(FolderOf("/opt/orbilux"), "/opt/");
    EXPECT_EQ(FolderOf("orbilux"), "");
    EXPECT_EQ(FolderOf(""), "");
}

TEST_F(DefaultFile, SearchOrder)
{
    const std::string sibling = folder.Path("Sibling/Countries.dat");
    struct Case {
        const char* what;
        QVariant appPath;
        std::string current;
        std::string expected;
    };
    // A string value turns the current folder off altogether, even when its own folder lacks the
    // file, and the search then goes straight to the program's folder. The current folder is tried
    // only without such a value, and its hit is the bare relative name.
    const Case cases[] = {
        {"beside the sibling program", QString::fromStdString(folder.Path("Sibling/orbilux")), folder.Path("Here"), sibling},
        {"a folder without its last slash loses its last element",
         QString::fromStdString(folder.Path("Sibling/Countries")), folder.Path("Here"), sibling},
        {"a folder with its last slash", QString::fromStdString(folder.Path("Sibling/")), folder.Path("Empty"), sibling},
        {"no value: the current folder wins over the program's", {}, folder.Path("Here"), "Countries.dat"},
        {"a value that is no string counts as none", QVariant(QStringList{"/a", "/b"}), folder.Path("Here"), "Countries.dat"},
        {"no value and none here: beside the program", {}, folder.Path("Empty"), BesideProgram()},
        {"a value without the file skips the current folder",
         QString::fromStdString(folder.Path("Empty/orbilux")), folder.Path("Here"), BesideProgram()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetAppPath(c.appPath);
        CurrentFolder current(c.current);
        // The constructor does the search, so the setting and the current folder must both be in
        // place before the list is made.
        EXPECT_EQ(TCartogList().DefaultFileName, c.expected);
    }
}

// The build puts the shipped file beside the programs, so a list made
// without any setting finds and loads it.
TEST_F(DefaultFile, ShippedFileBesideTheProgramLoads)
{
    CurrentFolder current(folder.Path("Empty"));
    TCartogList list;
    // Stops here if the search found another file, since loading that one would say nothing about
    // the shipped copy.
    ASSERT_EQ(list.DefaultFileName, BesideProgram());
    list.LoadFromFile(list.DefaultFileName);
    EXPECT_GT(list.Count(), 1000);
    EXPECT_EQ(list.FileFormat, lfBoundaryData);
}

// An installed program finds the shipped file in the installed data folder,
// but only when no other place holds one.
TEST_F(DefaultFile, InstalledDataFolderIsTheLastPlace)
{
    folder.Write("Program/Countries.dat", std::string("program"));
    folder.Write("Installed/Countries.dat", std::string("installed"));
    const std::string empty = folder.Path("Empty") + "/";
    const std::string installed = folder.Path("Installed") + "/";
    struct Case {
        const char* what;
        // Folders are given with their closing slash. Only current is not passed to the search: it
        // takes effect through the process's current folder.
        std::string sibling, current, program, installedData, expected;
    };
    const Case cases[] = {
        {"beside the program wins over the installed copy", "", folder.Path("Empty"), folder.Path("Program") + "/",
         installed, folder.Path("Program/Countries.dat")},
        {"the current folder wins over the installed copy", "", folder.Path("Here"), empty, installed, "Countries.dat"},
        {"the sibling wins over the installed copy", folder.Path("Sibling") + "/", folder.Path("Empty"), empty, installed,
         folder.Path("Sibling/Countries.dat")},
        {"nothing elsewhere: the installed copy", "", folder.Path("Empty"), empty, installed,
         folder.Path("Installed/Countries.dat")},
        {"a sibling folder without the file falls through to the installed copy", empty, folder.Path("Here"), empty,
         installed, folder.Path("Installed/Countries.dat")},
        {"no copy anywhere", "", folder.Path("Empty"), empty, folder.Path("Missing") + "/", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CurrentFolder current(c.current);
        EXPECT_EQ(FindBoundaryFileIn({c.sibling, c.program, c.installedData}), c.expected);
    }
}

// The path compiled in leads from the configured program folder to the
// configured data folder, whatever the prefix, and reads without "..".
TEST(InstalledData, FolderFollowsTheInstalledProgram)
{
    EXPECT_EQ(InstalledDataFolder(QUORIN_INSTALL_BINDIR "/"), QUORIN_INSTALL_DATADIR "/quorin/");
    // The same tree under another root must give a folder under that root, so the answer has to
    // follow the argument and cannot be a fixed path.
    EXPECT_EQ(InstalledDataFolder("/tmp/staged" QUORIN_INSTALL_BINDIR "/"), "/tmp/staged" QUORIN_INSTALL_DATADIR "/quorin/");
}

// Every place of the search that holds a file, in the search's order: the
// places after the first stand in when the first file turns out damaged.
TEST_F(DefaultFile, EveryFileOfTheSearchInItsOrder)
{
    folder.Write("Program/Countries.dat", std::string("program"));
    folder.Write("Installed/Countries.dat", std::string("installed"));
    const std::string program = folder.Path("Program") + "/", installed = folder.Path("Installed") + "/";
    CurrentFolder current(folder.Path("Here"));
    // Here also holds a file and is the current folder, yet it is missing from the result because
    // a sibling folder is given.
    EXPECT_EQ(BoundaryFilesIn({folder.Path("Sibling") + "/", program, installed}),
              (std::vector<std::string>{folder.Path("Sibling/Countries.dat"), folder.Path("Program/Countries.dat"),
                                        folder.Path("Installed/Countries.dat")}));
    // Empty exists but has no Countries.dat, so it adds no entry.
    EXPECT_EQ(BoundaryFilesIn({"", folder.Path("Empty") + "/", installed}),
              (std::vector<std::string>{"Countries.dat", folder.Path("Installed/Countries.dat")}));
    // The same folder given twice is listed once, so a damaged file is not tried a second time.
    EXPECT_EQ(BoundaryFilesIn({"", program, program}),
              (std::vector<std::string>{"Countries.dat", folder.Path("Program/Countries.dat")}));
}

// A boundary file found first that yields no lines, or stops short, gives way
// to the next place with a warning on standard error and for the window.
TEST(DefaultFileLoading, AnEmptyOrCutFileFoundFirstGivesWayToTheNext)
{
    FixtureFolder folder;
    // These two records take 13 + 17 = 30 bytes and the third adds 21. Cutting three bytes ends
    // inside the last vertex, while two further bytes after the 30 are only half of a count.
    // Either way two whole records remain.
    const FixtureBytes two = FixtureBytes().Record(1, {{0, 0}, {60, 60}}).Record(2, {{-60, 0}, {0, 60}, {60, 0}});
    const FixtureBytes three = FixtureBytes(two).Record(1, {{120, 0}, {120, 60}, {180, 60}, {180, 0}});
    const std::string whole = folder.Write("whole/Countries.dat", three.Bytes());
    const std::string empty = folder.Write("empty/Countries.dat", std::vector<std::uint8_t>{});
    const std::string inVertices = folder.Write("cut/Countries.dat", three.Truncated(three.Size() - 3).Bytes());
    const std::string inCount = folder.Write("count/Countries.dat", FixtureBytes(two).I16(4).Bytes());
    struct Case {
        const char* name;
        std::vector<std::string> files;
        std::string loaded; // FileName afterwards
        int count;
        std::vector<std::string> faults; // of the files warned about, in order
    };
    // When nothing is whole, the list goes back to the two segments and the name of the first file
    // that gave lines, and both files are still warned about.
    const Case cases[] = {
        {"the first file whole", {whole, empty}, whole, 3, {}},
        {"an empty file first", {empty, whole}, whole, 3, {empty + " holds no lines"}},
        {"a file cut inside a record's points", {inVertices, whole}, whole, 3, {inVertices + " stops short"}},
        {"a file cut inside a record's count", {inCount, whole}, whole, 3, {inCount + " stops short"}},
        {"nothing whole: the first lines found stay", {inVertices, empty}, inVertices, 2,
         {inVertices + " stops short", empty + " holds no lines"}},
        {"no file at all", {}, "", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCartogList list;
        // Replaces the names that the constructor's own search found, so that only the files of
        // the case are tried.
        list.DefaultFileNames = c.files;
        std::ostringstream errors;
        // The warnings go to std::cerr, so its buffer is swapped for the length of the load. It
        // must be put back before errors goes out of scope, or std::cerr would write into a
        // destroyed buffer.
        std::streambuf* const saved = std::cerr.rdbuf(errors.rdbuf());
        list.LoadDefaultFile();
        std::cerr.rdbuf(saved);
        EXPECT_EQ(list.Count(), c.count);
        EXPECT_EQ(list.FileName, c.loaded);
        std::size_t at = 0;
        for (const std::string& fault : c.faults) {
            // Each search starts where the previous fault was found, so the faults must appear in
            // the order the files were tried.
            at = list.Warning().find(fault, at);
            EXPECT_NE(at, std::string::npos) << fault << " in: " << list.Warning();
            EXPECT_NE(errors.str().find("Warning: The boundary file " + fault), std::string::npos) << errors.str();
        }
        // Warnings appear exactly when a case lists faults: a whole first file must load silently,
        // and so must an empty list of names.
        EXPECT_EQ(list.Warning().empty(), c.faults.empty()) << list.Warning();
        EXPECT_EQ(errors.str().empty(), c.faults.empty()) << errors.str();
    }
}
