/*
 * Exercises how a library turns a file or folder URL into a location below an open root, and how
 * that location later opens or creates files. The fixture builds a real folder tree for each test
 * and marks some items through the probe, then adds the tree as a root. Several tests swap a file,
 * a folder or the root itself between the check and the use. Refusal shows in two ways: a lookup
 * gives an empty optional, while resolveInside, openFile and createFile throw.
 */
#include "LibraryTestSupport.h"

#include "Norvelia/Library/InsideWalk.h"

#include <unistd.h>

using namespace LibraryTestSupport;

namespace {

// A library with one open root holding every kind of item the lookups must tell apart.
class FolderAccessLookupTest : public LibraryFixture {
protected:
    void SetUp() override
    {
        root = makeFolder(path(u"root"_s));
        for (const QString& name : {u"a.md"_s, u"b.MD"_s, u"c.markdown"_s, u"d.txt"_s, u"e.rtf"_s, u".hidden.md"_s,
                 u"flagged.md"_s, u"alias.md"_s, u"cloud.md"_s, u"sub/x.md"_s, u"sub/deeper/y.md"_s, u".dotted/y.md"_s,
                 u"flaggedFolder/z.md"_s, u"package.bundle/inner.md"_s})
            writeFile(inRoot(name));
        makeLink(inRoot(u"a.md"_s), inRoot(u"link.md"_s));
        // The items marked from here on are ordinary files and folders on disk, and the files have
        // an accepted extension. What sets them apart from a.md is only what the probe reports, so
        // a refusal shows that the lookup asked it.
        probe->setItem(inRoot(u"flagged.md"_s), hiddenFlag());
        probe->setItem(inRoot(u"flaggedFolder"_s), hiddenFlag());
        FileResourceValues alias;
        alias.isAliasFile = true;
        probe->setItem(inRoot(u"alias.md"_s), alias);
        FileResourceValues cloud;
        cloud.isNotDownloaded = true;
        probe->setItem(inRoot(u"cloud.md"_s), cloud);
        FileResourceValues package;
        package.isPackage = true;
        probe->setItem(inRoot(u"package.bundle"_s), package);
        outside = makeFolder(path(u"outside"_s));
        writeFile(outside + u"/secret.md"_s, "outside");
        // The fixture keeps a plain pointer to the library, which it does not delete.
        library = &makeLibrary();
        rootID = library->addRoot(fileUrl(root));
    }

    QString inRoot(const QString& relativePath) const { return root + u'/' + relativePath; }

    // Reduces a lookup to the path it found, or nullopt when refused, so that one EXPECT_EQ checks
    // both the acceptance and the exact path.
    std::optional<QString> checkedFile(const QString& filePath) const
    {
        const std::optional<LibraryLocation> location = library->folderAccessForFile(fileUrl(filePath));
        return location ? std::optional(location->path) : std::nullopt;
    }
    std::optional<QString> checkedFolder(const QString& folderPath) const
    {
        const std::optional<LibraryLocation> location = library->folderAccessForFolder(fileUrl(folderPath));
        return location ? std::optional(location->path) : std::nullopt;
    }

    QString root;
    QString outside;
    LocalFolderLibrary* library = nullptr;
    QUuid rootID;
};

TEST_F(FolderAccessLookupTest, AcceptsManuscriptFilesReachedThroughEligibleFolders)
{
    // b.MD shows that the extension is matched without regard to case, and sub/deeper/y.md that
    // the walk goes down more than one level.
    for (const QString& name : {u"a.md"_s, u"b.MD"_s, u"c.markdown"_s, u"d.txt"_s, u"sub/x.md"_s, u"sub/deeper/y.md"_s}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(checkedFile(inRoot(name)), inRoot(name));
    }
    const std::optional<LibraryLocation> location = library->folderAccessForFile(fileUrl(inRoot(u"a.md"_s)));
    ASSERT_TRUE(location);
    // The access belongs to the root, not to the folder that directly holds the file.
    EXPECT_EQ(location->access->path(), root);
}

TEST_F(FolderAccessLookupTest, RefusesEveryOtherFile)
{
    // Each row breaks one rule. The files inside the package, the dotted folder and the flagged
    // folder have acceptable names themselves, so they are refused for a folder on the way. The
    // file outside exists and is a .md, so only its place rules it out.
    const struct {
        const char* name;
        QString path;
    } cases[] = {
        {"another extension", inRoot(u"e.rtf"_s)},
        {"a name beginning with a dot", inRoot(u".hidden.md"_s)},
        {"the hidden flag", inRoot(u"flagged.md"_s)},
        {"an alias", inRoot(u"alias.md"_s)},
        {"not downloaded", inRoot(u"cloud.md"_s)},
        {"a symbolic link to a manuscript", inRoot(u"link.md"_s)},
        {"inside a package", inRoot(u"package.bundle/inner.md"_s)},
        {"inside a dotted folder", inRoot(u".dotted/y.md"_s)},
        {"inside a flagged folder", inRoot(u"flaggedFolder/z.md"_s)},
        {"a folder", inRoot(u"sub"_s)},
        {"the root itself", root},
        {"nothing there", inRoot(u"missing.md"_s)},
        {"outside the root", outside + u"/secret.md"_s},
        {"through a file", inRoot(u"a.md/x.md"_s)},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(checkedFile(row.path), std::nullopt);
    }
}

TEST_F(FolderAccessLookupTest, AcceptsTheRootAndEligibleFoldersOnly)
{
    EXPECT_EQ(checkedFolder(root), root);
    EXPECT_EQ(checkedFolder(inRoot(u"sub/deeper"_s)), inRoot(u"sub/deeper"_s));
    for (const QString& name : {u"a.md"_s, u".dotted"_s, u"flaggedFolder"_s, u"package.bundle"_s, u"missing"_s}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(checkedFolder(inRoot(name)), std::nullopt);
    }
}

TEST_F(FolderAccessLookupTest, StandardisesDotsAndRefusesOtherHosts)
{
    // Dots are worked out before the answer is given: "sub/../a.md" comes back as "a.md" directly
    // below the root, and the location carries the cleaned path, not the one asked for.
    EXPECT_EQ(checkedFile(inRoot(u"sub/../a.md"_s)), inRoot(u"a.md"_s));
    EXPECT_EQ(checkedFile(inRoot(u"./sub/./x.md"_s)), inRoot(u"sub/x.md"_s));
    QUrl remote = fileUrl(inRoot(u"a.md"_s));
    // The path still names a file that exists here, so the host alone causes the refusal. The name
    // localhost means this machine and is accepted like an empty host.
    remote.setHost(u"otherhost"_s);
    EXPECT_FALSE(library->folderAccessForFile(remote));
    remote.setHost(u"localhost"_s);
    EXPECT_TRUE(library->folderAccessForFile(remote));
}

TEST_F(FolderAccessLookupTest, NestedRootsGiveTheInnerRoot)
{
    // The inner folder becomes a root of its own, with its own ID, while the outer one stays open.
    // A file below both belongs to the deeper root; a.md lies below the outer one only.
    const QUuid innerID = library->addRoot(fileUrl(inRoot(u"sub"_s)));
    EXPECT_NE(innerID, rootID);
    const std::optional<LibraryLocation> inner = library->folderAccessForFile(fileUrl(inRoot(u"sub/x.md"_s)));
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->access->path(), inRoot(u"sub"_s));
    const std::optional<LibraryLocation> outer = library->folderAccessForFile(fileUrl(inRoot(u"a.md"_s)));
    ASSERT_TRUE(outer);
    EXPECT_EQ(outer->access->path(), root);
}

TEST_F(FolderAccessLookupTest, ResolveInsideRebuildsBelowTheRootOrThrows)
{
    const std::shared_ptr<LibraryFolderAccess> access = library->folderAccessForFolder(fileUrl(root))->access;
    // "sub/./deeper/../x.md" loses the "." and the pair "deeper/..", which leaves "sub/x.md". The
    // last argument says whether a folder is expected, so the root passes with true and is refused
    // with false.
    EXPECT_EQ(resolveInside(fileUrl(inRoot(u"sub/./deeper/../x.md"_s)), *access, false), inRoot(u"sub/x.md"_s));
    EXPECT_EQ(resolveInside(fileUrl(root), *access, true), root);
    const struct {
        const char* name;
        QString path;
        bool directory;
    } refused[] = {
        {"the root as a file", root, false},
        {"a file as a folder", inRoot(u"a.md"_s), true},
        {"outside", outside, true},
    };
    for (const auto& row : refused) {
        SCOPED_TRACE(row.name);
        try {
            resolveInside(fileUrl(row.path), *access, row.directory);
            ADD_FAILURE() << "accepted";
        } catch (const LibraryError& error) {
            // A file asked for as a folder lies inside the root, yet it reports the same case as a
            // path outside.
            EXPECT_EQ(error.errorCase(), LibraryError::Case::outsideRoot);
        }
    }
}

TEST_F(FolderAccessLookupTest, SymbolicLinkInsideTheRootLeadsNowhere)
{
    makeLink(outside, inRoot(u"door"_s));
    EXPECT_EQ(checkedFile(inRoot(u"door/secret.md"_s)), std::nullopt);
    EXPECT_EQ(checkedFolder(inRoot(u"door"_s)), std::nullopt);

    // Listing and searching must agree with the lookups: the link is not shown as a folder, and
    // the search does not go through it to secret.md. The value is asserted first, so that an
    // empty result is a real answer and not a failed search.
    const LibraryOutcome<QList<LibraryEntry>> listed = awaitOutcome(library->children(fileUrl(root), rootID));
    ASSERT_TRUE(listed.value);
    EXPECT_FALSE(relativeNames(*listed.value, root).contains(u"door/"_s));
    const LibraryOutcome<QList<LibraryEntry>> found = awaitOutcome(library->search(u"secret"_s));
    ASSERT_TRUE(found.value);
    EXPECT_TRUE(found.value->isEmpty());
}

TEST_F(FolderAccessLookupTest, DotDotThroughASymbolicLinkNamesTheFileInTheRoot)
{
    // The kernel would take "root/door/../secret.md" to the folder above the link's target.
    const QString deep = makeFolder(outside + u"/deep"_s);
    makeLink(deep, inRoot(u"door"_s));
    const QString question = inRoot(u"door/../secret.md"_s);
    // Makes sure the trap is set: the system follows door to outside/deep, and ".." from there
    // leads to outside, where secret.md exists. The lookup must refuse all the same, since the
    // root has no secret.md yet.
    ASSERT_TRUE(QFile::exists(question));
    EXPECT_EQ(checkedFile(question), std::nullopt);

    // Now both places hold a secret.md with different contents, so the bytes read below tell which
    // of the two was opened.
    writeFile(inRoot(u"secret.md"_s), "inside");
    const std::optional<LibraryLocation> location = library->folderAccessForFile(fileUrl(question));
    ASSERT_TRUE(location);
    EXPECT_EQ(location->path, inRoot(u"secret.md"_s));
    // QFile does not take over a descriptor opened this way, so the descriptor is declared first
    // and outlives it.
    const Kestrine::FileDescriptor descriptor = location->openFile();
    QFile opened;
    ASSERT_TRUE(opened.open(descriptor.get(), QIODevice::ReadOnly));
    EXPECT_EQ(opened.readAll(), "inside");
}

TEST_F(FolderAccessLookupTest, FolderSwappedForASymbolicLinkAfterTheCheckIsNeverEntered)
{
    const std::optional<LibraryLocation> folder = library->folderAccessForFolder(fileUrl(inRoot(u"sub"_s)));
    const std::optional<LibraryLocation> file = library->folderAccessForFile(fileUrl(inRoot(u"sub/x.md"_s)));
    ASSERT_TRUE(folder && file);
    // The outside folder gets a file of the same name, so opening the old path through the link
    // would succeed and read the wrong file.
    writeFile(outside + u"/x.md"_s, "outside");
    ASSERT_TRUE(QDir().rename(inRoot(u"sub"_s), inRoot(u"sub-old"_s)));
    makeLink(outside, inRoot(u"sub"_s));

    // The location was good when it was checked; the walk has to be made again at the time of use,
    // and it must stop at the link.
    EXPECT_THROW(folder->createFile(u"new.md"_s), LibraryError);
    EXPECT_FALSE(QFile::exists(outside + u"/new.md"_s));
    EXPECT_THROW(file->openFile(), LibraryError);
}

TEST_F(FolderAccessLookupTest, FileSwappedForASymbolicLinkAfterTheCheckIsNotOpened)
{
    const std::optional<LibraryLocation> file = library->folderAccessForFile(fileUrl(inRoot(u"a.md"_s)));
    ASSERT_TRUE(file);
    // Here the folders stay as they were and only the last part of the path becomes a link. Its
    // target exists, so following it would open a file.
    ASSERT_TRUE(QFile::remove(inRoot(u"a.md"_s)));
    makeLink(outside + u"/secret.md"_s, inRoot(u"a.md"_s));
    EXPECT_THROW(file->openFile(), LibraryError);
}

TEST_F(FolderAccessLookupTest, CreatesNewFilesOnlyAsPlainNamesInTheCheckedFolder)
{
    const std::optional<LibraryLocation> folder = library->folderAccessForFolder(fileUrl(inRoot(u"sub"_s)));
    ASSERT_TRUE(folder);
    EXPECT_TRUE(folder->createFile(u"未命名剧本.md"_s).isOpen());
    EXPECT_TRUE(QFile::exists(inRoot(u"sub/未命名剧本.md"_s)));
    try {
        // A second creation under the same name must fail with EEXIST and not open or empty the
        // file already there.
        folder->createFile(u"未命名剧本.md"_s);
        ADD_FAILURE() << "an existing file was opened";
    } catch (const Kestrine::Error& error) {
        EXPECT_EQ(error.code(), EEXIST);
    }
    // The link points to a file that does not exist, so a creation that followed it would make
    // planted.md outside the root.
    makeLink(outside + u"/planted.md"_s, inRoot(u"sub/planted.md"_s));
    EXPECT_THROW(folder->createFile(u"planted.md"_s), Kestrine::Error);
    EXPECT_FALSE(QFile::exists(outside + u"/planted.md"_s));
    // A new name must be a single path component: one with a slash, "..", or no name at all is
    // refused as a LibraryError.
    for (const QString& name : {u"../escape.md"_s, u".."_s, QString(), u"a/b.md"_s}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_THROW(folder->createFile(name), LibraryError);
    }
    // This is where "../escape.md", taken from sub, would have landed.
    EXPECT_FALSE(QFile::exists(root + u"/escape.md"_s));
}

TEST_F(FolderAccessLookupTest, RootReplacedAtItsPathIsNoLongerReached)
{
    const std::shared_ptr<LibraryFolderAccess> access = library->folderAccessForFolder(fileUrl(root))->access;
    // The root is moved away and another folder with an a.md takes its path. A check by path alone
    // would accept it, but the access stands for the folder that was opened.
    ASSERT_TRUE(QDir().rename(root, path(u"old-root"_s)));
    writeFile(inRoot(u"a.md"_s));
    EXPECT_EQ(checkedFile(inRoot(u"a.md"_s)), std::nullopt);
    EXPECT_EQ(checkedFolder(root), std::nullopt);
    try {
        resolveInside(fileUrl(inRoot(u"a.md"_s)), *access, false);
        ADD_FAILURE() << "accepted";
    } catch (const LibraryError& error) {
        // The path still lies below the root by name, so the error says that the root is
        // unavailable, not that the file is outside.
        EXPECT_EQ(error.errorCase(), LibraryError::Case::unavailable);
    }
}

}
