#include "../Document/DocumentTestSupport.h"
#include "EditorWindowTestSupport.h"
#include "Norvelia/Document/DocumentPrompter.h"
#include "Norvelia/Editor/EditorWindow.h"
#include "Norvelia/View/ScriptTextView.h"

#include <gmock/gmock.h>

#include <QInputMethodEvent>

using namespace DocumentTestSupport;
using namespace EditorWindowTestSupport;

namespace {

const ScriptEntity mirror {u"铜镜"_s, ScriptEntityKind::prop};
const ScriptEntity lin {u"林默"_s, ScriptEntityKind::character};

// Editor windows on untitled manuscripts and the files they are saved to, with the tags the author makes
// in them.
class EditorWindowTagsTest : public ControllerFixture {
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        editor.makeWindowsWhenNeeded();
    }

    // Ctrl+N: a new untitled manuscript in a window of its own, holding the text typed into it.
    ManuscriptDocument& newManuscript(const QString& text)
    {
        ManuscriptDocument& document = controller.openUntitledDocument(true);
        type(windowOf(document), text);
        return document;
    }

    // Types at the end as an input method commits text.
    static void type(EditorWindow& window, const QString& text)
    {
        window.textView()->moveCursor(QTextCursor::End);
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QCoreApplication::sendEvent(window.textView(), &commit);
    }

    // The tags the window shows once the index after the next edit has been applied.
    QList<ScriptEntity> tagsShownAfterAnEdit(EditorWindow& window)
    {
        type(window, u"好"_s);
        editor.clock->advance(editor.timings.reparseDelay);
        EXPECT_TRUE(waitUntil([&window] { return window.isIndexCurrent(); }));
        return window.textView()->taggedEntities();
    }

    // Save As with the location the author chooses in the dialog.
    void saveAs(ManuscriptDocument& document, const QString& location)
    {
        prompter->locations = {location};
        std::optional<SaveOutcome> outcome;
        controller.saveDocumentAs(document, [&outcome](const SaveOutcome& result) { outcome = result; });
        ASSERT_TRUE(waitUntil([&outcome] { return outcome.has_value(); }));
        ASSERT_EQ(outcome->kind, SaveOutcome::Kind::saved);
    }

    QStringList storedKeys() const { return editor.entities.cache().keys(); }

    EditorTestServices editor {controller};
};

// The author tags a prop in a new manuscript and saves it: the tag stays with the manuscript under its
// file, the next new manuscript (which takes the freed name "未命名" again) starts with none, and a Save
// As takes the tags along to the new file.
TEST_F(EditorWindowTagsTest, TagsFollowTheirManuscriptToItsFilesAndNeverToTheNextNewOne)
{
    ManuscriptDocument& script = newManuscript(u"+他拿起铜镜。\n"_s);
    EditorWindow& window = windowOf(script);
    window.tagEntity(u"铜镜"_s, ScriptEntityKind::prop);
    ASSERT_EQ(storedKeys(), QStringList {u"doc:未命名"_s});

    saveAs(script, folder.filePath(u"新剧本.md"_s));
    EXPECT_EQ(storedKeys(), QStringList {u"file:"_s + script.filePath()});
    EXPECT_EQ(tagsShownAfterAnEdit(window), QList {mirror});

    ManuscriptDocument& next = newManuscript(u"+她拿起铜镜。\n"_s);
    ASSERT_EQ(next.displayName(), u"未命名"_s);
    EXPECT_TRUE(tagsShownAfterAnEdit(windowOf(next)).isEmpty());

    saveAs(script, folder.filePath(u"定稿.md"_s));
    EXPECT_EQ(storedKeys(), QStringList {u"file:"_s + script.filePath()});
    EXPECT_EQ(tagsShownAfterAnEdit(window), QList {mirror});
    EXPECT_TRUE(tagsShownAfterAnEdit(windowOf(next)).isEmpty());
}

// Saving over a file that had tags of its own gives it the manuscript's tags; a manuscript without tags
// leaves the file's.
TEST_F(EditorWindowTagsTest, SavingOverATaggedFileKeepsTheTagsOfTheManuscriptWhenItHasAny)
{
    const QString target = writeFile(u"旧稿.md"_s, "+旧的文字。\n");
    const QString targetKey = u"file:"_s + QFileInfo(target).absoluteFilePath();
    editor.entities.tag(lin.name, lin.kind, targetKey);

    ManuscriptDocument& untagged = newManuscript(u"+新的文字。\n"_s);
    saveAs(untagged, target);
    EXPECT_EQ(editor.entities.cache().value(targetKey), QList {lin});
    controller.closeDocument(untagged);

    ManuscriptDocument& tagged = newManuscript(u"+他拿起铜镜。\n"_s);
    windowOf(tagged).tagEntity(mirror.name, mirror.kind);
    saveAs(tagged, target);
    EXPECT_EQ(editor.entities.cache().value(targetKey), QList {mirror});
    EXPECT_EQ(storedKeys(), QStringList {targetKey});
}

// Closing an untitled manuscript forgets its tags, but never those of another open manuscript, even one
// of the same name.
TEST_F(EditorWindowTagsTest, ClosingAnUntitledManuscriptDropsOnlyItsOwnTags)
{
    ManuscriptDocument& first = newManuscript(u"+林默走进来。\n"_s);
    windowOf(first).tagEntity(lin.name, lin.kind);
    ManuscriptDocument& second = newManuscript(u"+他拿起铜镜。\n"_s);
    ASSERT_EQ(second.displayName(), u"未命名 2"_s);
    windowOf(second).tagEntity(mirror.name, mirror.kind);

    prompter->choices = {DocumentPrompter::ReviewChoice::dontSave};
    controller.closeDocument(first);
    ASSERT_TRUE(first.isClosed());
    EXPECT_EQ(storedKeys(), QStringList {u"doc:未命名 2"_s});

    // Two new notes go by one name and share their tags while both are open.
    ManuscriptDocument& note = controller.openUntitledDocument(true);
    note.setDocumentMode(DocumentMode::note);
    ManuscriptDocument& otherNote = controller.openUntitledDocument(true);
    otherNote.setDocumentMode(DocumentMode::note);
    ASSERT_EQ(note.displayName(), otherNote.displayName());
    windowOf(note).tagEntity(lin.name, lin.kind);

    controller.closeDocument(note);
    EXPECT_EQ(editor.entities.cache().value(u"doc:未命名笔记"_s), QList {lin});
    controller.closeDocument(otherNote);
    EXPECT_EQ(storedKeys(), QStringList {u"doc:未命名 2"_s});
    EXPECT_EQ(tagsShownAfterAnEdit(windowOf(second)), QList {mirror});
}

// A manuscript saved before it closes keeps its tags under its file.
TEST_F(EditorWindowTagsTest, SavingOnCloseKeepsTheTagsUnderTheFile)
{
    ManuscriptDocument& script = newManuscript(u"+他拿起铜镜。\n"_s);
    windowOf(script).tagEntity(mirror.name, mirror.kind);
    const QString location = folder.filePath(u"收尾.md"_s);
    prompter->locations = {location};
    prompter->choices = {DocumentPrompter::ReviewChoice::save};
    bool isClosed = false;
    controller.closeDocument(script, [&isClosed](bool closed) { isClosed = closed; });
    ASSERT_TRUE(waitUntil([&isClosed] { return isClosed; }));

    EXPECT_EQ(editor.entities.cache().value(u"file:"_s + QFileInfo(location).absoluteFilePath()), QList {mirror});
    EXPECT_EQ(storedKeys().size(), 1);
}

}
