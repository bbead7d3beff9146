/*
 * These tests carry a manuscript's text from memory into its file by save, save as, save to, and
 * delayed autosave. They use real files in a test folder and a writer that can be held at a gate,
 * made to fail, and asked how often it started and finished. A test usually edits a document,
 * starts a save or lets the delay run, and waits for the outcome. It then compares the bytes on
 * disk with the status line, the edited flag and the recovery copy. Much of this happens in the
 * background, so checks on later effects wait rather than look once, and a gate or failure must be
 * set before the save it is meant for.
 */
#include "Kestrine/Files/AtomicWrite.h"
#include "Norvelia/Document/DocumentController.h"
#include "Norvelia/Document/DocumentModeStore.h"
#include "Norvelia/Document/ManuscriptDocument.h"

#include "DocumentTestSupport.h"

#include <gmock/gmock.h>

#include <QStringEncoder>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace Kestrine;
using namespace Norvelia;

using namespace DocumentTestSupport;
using SaveOperation = ManuscriptDocument::SaveOperation;

namespace {

// Adds two ways of saving to the controller fixture: startSave returns while the save may still be
// running, so a test can act in between, and save waits for the result.
class ManuscriptDocumentSavingTest : public ControllerFixture {
protected:
    // Starts a save and answers a place that the outcome arrives in.
    static std::shared_ptr<std::optional<SaveOutcome>> startSave(
        ManuscriptDocument& document, const QString& path, SaveOperation operation)
    {
        // The callback holds its own reference to the place, so an outcome that arrives after a
        // test has ended early still has somewhere to land.
        auto outcome = std::make_shared<std::optional<SaveOutcome>>();
        document.save(path, operation, [outcome](const SaveOutcome& result) { *outcome = result; });
        return outcome;
    }

    SaveOutcome save(ManuscriptDocument& document, const QString& path, SaveOperation operation)
    {
        const auto outcome = startSave(document, path, operation);
        // This has to be EXPECT, because an ASSERT returns without a value and this function must
        // return one. If the wait runs out, the failure is recorded and the line below answers
        // with a cancelled outcome instead of reading an empty optional.
        EXPECT_TRUE(waitUntil([&] { return outcome->has_value(); }));
        return outcome->value_or(SaveOutcome::cancelled());
    }
};

TEST_F(ManuscriptDocumentSavingTest, ASaveRacingFurtherTypingLeavesTheNewerTextUnsavedAndCopied)
{
    const QString path = writeFile(u"第一集.md"_s, "甲");
    ManuscriptDocument& document = controller.openDocument(path, false);
    document.updateText(u"甲乙"_s);
    // The gate closes before the save starts, so the writer is caught with 甲乙 under way. Once
    // started is 1, whatever is typed next falls in the middle of the save.
    writer->closeGate();
    const auto outcome = startSave(document, path, SaveOperation::save);
    ASSERT_TRUE(waitUntil([&] { return writer->started == 1; }));

    document.updateText(u"甲乙丙"_s);
    writer->openGate();
    ASSERT_TRUE(waitUntil([&] { return outcome->has_value(); }));

    EXPECT_EQ((*outcome)->kind, SaveOutcome::Kind::saved);
    EXPECT_EQ(contents(path), QByteArray("甲乙"));
    // The save succeeded with 甲乙 while the buffer already held 甲乙丙, so a saved outcome alone must
    // not clear the edited flag.
    EXPECT_TRUE(document.isEdited());
    EXPECT_FALSE(document.isTextInFile());
    // Just the beginning is checked here, because the recovery copy may or may not be written yet.
    // The next line waits for the full text.
    EXPECT_THAT(status(document), testing::StartsWith("原稿待存"));
    ASSERT_TRUE(waitUntil([&] { return status(document) == "原稿待存 · 恢复副本已存"; }));
    EXPECT_EQ(storedCopy(document.recoveryID())->text(), u"甲乙丙"_s);

    // What the file holds is no longer known, so typing back to it is not taken for saved.
    document.updateText(u"甲乙"_s);
    EXPECT_TRUE(document.isEdited());
    EXPECT_THAT(status(document), testing::StartsWith("原稿待存"));

    // A save with no typing during it settles what the file holds, and only then may the document
    // count as saved and its copy go.
    EXPECT_EQ(save(document, path, SaveOperation::save).kind, SaveOutcome::Kind::saved);
    EXPECT_EQ(status(document), "已存到文件");
    EXPECT_FALSE(document.isEdited());
    EXPECT_TRUE(waitUntil([&] { return !copyExists(document.recoveryID()); }));
}

TEST_F(ManuscriptDocumentSavingTest, TypingBackWhileASaveRunsIsNotSaved)
{
    const QString path = writeFile(u"第一集.md"_s, "甲");
    ManuscriptDocument& document = controller.openDocument(path, false);
    document.updateText(u"甲乙"_s);
    writer->closeGate();
    // The same race as above, but with an autosave, and with typing that returns to the text the
    // file held when it was opened.
    const auto outcome = startSave(document, path, SaveOperation::autosaveInPlace);
    ASSERT_TRUE(waitUntil([&] { return writer->started == 1; }));

    // 甲 is still the last text known to be saved, but the running write is about to put 甲乙 in the
    // file. Treating the match as saved would leave the file with text the author has taken back.
    document.updateText(u"甲"_s);
    EXPECT_TRUE(document.isEdited());
    EXPECT_THAT(status(document), testing::StartsWith("原稿待存"));

    writer->openGate();
    ASSERT_TRUE(waitUntil([&] { return outcome->has_value(); }));
    EXPECT_TRUE(document.isEdited());
    // The file now holds 甲乙 and the document 甲, so the finished save must leave the document
    // waiting for another one.
    EXPECT_FALSE(document.isTextInFile());
    EXPECT_TRUE(waitUntil([&] { return status(document) == "原稿待存 · 恢复副本已存"; }));
}

TEST_F(ManuscriptDocumentSavingTest, ACleanSaveAsMovesTheDocumentRemovesTheCopyAndRemembersTheMode)
{
    ManuscriptDocument& document = controller.openUntitledDocument(false);
    int pathChanges = 0;
    QObject::connect(&document, &ManuscriptDocument::filePathChanged, [&] { ++pathChanges; });
    // The mode is chosen while there is no path to remember it under. The check of the store at
    // the end shows that the save carries it over to the new path.
    document.setDocumentMode(DocumentMode::note);
    document.updateText(u"灵感：雨夜"_s);
    // Waiting for the copy to exist first gives the later check something to prove: a copy that
    // was never written would also be missing.
    ASSERT_TRUE(waitUntil([&] { return status(document) == "未命名 · 恢复副本已存"; }));
    const QString path = folder.filePath(u"雨夜.md"_s);

    EXPECT_EQ(save(document, path, SaveOperation::saveAs).kind, SaveOutcome::Kind::saved);

    EXPECT_EQ(document.filePath(), path);
    EXPECT_EQ(document.displayName(), u"雨夜.md"_s);
    EXPECT_EQ(pathChanges, 1);
    EXPECT_EQ(status(document), "已存到文件");
    EXPECT_FALSE(document.isEdited());
    EXPECT_EQ(contents(path), u"灵感：雨夜"_s.toUtf8());
    EXPECT_TRUE(waitUntil([&] { return !copyExists(document.recoveryID()); }));
    DocumentModeStore& store = *services->modes;
    EXPECT_EQ(store.mode(path), DocumentMode::note);
}

TEST_F(ManuscriptDocumentSavingTest, AFailedSaveIsShownUntilAnAutosaveSucceeds)
{
    // The first time is the recovery copy's delay and the second the autosave's. With the copy an
    // hour away, the failure status comes without the part about a copy and can be compared whole.
    const ScopedTimings shortAutosave(*services, 1h, 20ms);
    const QString path = writeFile(u"第一集.md"_s, "甲");
    ManuscriptDocument& document = controller.openDocument(path, false);
    // The failure is set before the edit, because the autosave starts by itself 20 ms after it.
    writer->failWith(Error(u"Test"_s, 28, u"磁盘已满"_s));

    document.updateText(u"乙"_s);
    ASSERT_TRUE(waitUntil([&] { return writer->started == 1; }));
    ASSERT_TRUE(waitUntil([&] { return status(document) == "原稿保存失败 · 磁盘已满"; }));
    EXPECT_TRUE(document.isEdited());
    EXPECT_EQ(contents(path), QByteArray("甲"));

    // Lifts the failure. The next edit brings on a new autosave, and its success must replace the
    // failure message.
    writer->failWith(std::nullopt);
    document.updateText(u"乙丙"_s);
    ASSERT_TRUE(waitUntil([&] { return writer->finished == 1; }));
    // The status gets its own wait, since the writer can be done before the document has taken in
    // the result.
    EXPECT_TRUE(waitUntil([&] { return status(document) == "已存到文件"; }));
    EXPECT_FALSE(document.isEdited());
    EXPECT_EQ(contents(path), u"乙丙"_s.toUtf8());
}

TEST_F(ManuscriptDocumentSavingTest, TextThatMayNotBeSavedIsNeverReportedAsSaved)
{
    struct Case {
        const char* name;
        SaveOperation operation;
        QString text;
        QString description;
    };
    // The vertical tab, escape, NUL and DEL are control characters and are refused as binary data.
    // The lone surrogate 0xD800 is half of a pair and has no UTF-8 form, so it is refused with the
    // encoding message instead. Between them the rows use all four save operations.
    const std::vector<Case> cases {
        {"save, vertical tab", SaveOperation::save, u"甲\v乙"_s, binaryDataDescription},
        {"save as, escape", SaveOperation::saveAs, u"甲\x1b乙"_s, binaryDataDescription},
        {"save to, NUL", SaveOperation::saveTo, QString(u"甲"_s) + QChar(0) + u"乙"_s,
            binaryDataDescription},
        {"autosave, DEL", SaveOperation::autosaveInPlace, u"甲\x7f乙"_s, binaryDataDescription},
        {"save, unpaired surrogate", SaveOperation::save, u"甲"_s + QChar(0xD800),
            u"无法读取文稿编码。请使用 UTF-8，或带字节序标记的 UTF-16。"_s},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const QString path = writeFile(u"第一集.md"_s, "甲");
        // Save and autosave aim at the document's own file, the other two at a second file. A
        // refusal must leave the first unchanged and must not create the second.
        const QString target = testCase.operation == SaveOperation::save || testCase.operation == SaveOperation::autosaveInPlace
            ? path
            : folder.filePath(u"另一份.md"_s);
        QFile::remove(folder.filePath(u"另一份.md"_s));
        // Each row gets a new document, so a failure status left by one row cannot satisfy the
        // checks of the next.
        ManuscriptDocument document(services);
        document.setFilePath(path);
        document.read("甲");
        document.updateText(testCase.text);

        const SaveOutcome outcome = save(document, target, testCase.operation);

        ASSERT_EQ(outcome.kind, SaveOutcome::Kind::failed);
        EXPECT_EQ(outcome.error->description(), testCase.description);
        // The text is refused before the writer is called, so there is no half-written file to
        // clear away.
        EXPECT_EQ(writer->started, 0);
        EXPECT_EQ(contents(path), QByteArray("甲"));
        EXPECT_FALSE(QFile::exists(folder.filePath(u"另一份.md"_s)));
        EXPECT_EQ(document.filePath(), path);
        EXPECT_TRUE(document.isEdited());
        EXPECT_FALSE(document.isTextInFile());
        // The status is checked from both ends, because the middle changes as soon as the recovery
        // copy is written: first 原稿保存失败 · and the reason, later 原稿保存失败，恢复副本已存 · and the reason.
        EXPECT_THAT(status(document), testing::EndsWith(" · " + testCase.description.toStdString()));
        EXPECT_THAT(status(document), testing::StartsWith("原稿保存失败"));
        // The text lives on in the recovery copy.
        ASSERT_TRUE(waitUntil([&] { return status(document) == "原稿保存失败，恢复副本已存 · " + testCase.description.toStdString(); }));
        // The copy has to return the text exactly, including the NUL and the lone surrogate that
        // the manuscript's own file may not hold.
        EXPECT_EQ(storedCopy(document.recoveryID())->text(), testCase.text);
    }
}

TEST_F(ManuscriptDocumentSavingTest, SaveToWritesACopyAndLeavesTheDocumentUnsaved)
{
    // Puts the recovery copy out of reach, so the status at the end is exactly 原稿待存 with nothing
    // after it.
    const ScopedTimings noCopy(*services, 1h);
    const QString path = writeFile(u"第一集.md"_s, "甲");
    ManuscriptDocument& document = controller.openDocument(path, false);
    document.updateText(u"甲乙"_s);
    const QString copyPath = folder.filePath(u"副本.md"_s);

    // The outcome speaks for the copy at copyPath alone. The document's own file still holds 甲, so
    // the document keeps its path and stays edited.
    EXPECT_EQ(save(document, copyPath, SaveOperation::saveTo).kind, SaveOutcome::Kind::saved);

    EXPECT_EQ(contents(copyPath), u"甲乙"_s.toUtf8());
    EXPECT_EQ(contents(path), QByteArray("甲"));
    EXPECT_EQ(document.filePath(), path);
    EXPECT_TRUE(document.isEdited());
    EXPECT_EQ(status(document), "原稿待存");
}

// A save killed part-way leaves its temporary file beside the manuscript. Opening a manuscript in that folder,
// or saving one there, removes it, but never the temporary of a save still being written, nor anything else.
TEST_F(ManuscriptDocumentSavingTest, OpeningOrSavingRemovesWhatKilledSavesLeftBesideTheManuscript)
{
    struct Occasion {
        const char* label;
        bool isSaved;
    };
    for (const Occasion& occasion : {Occasion {"opened", false}, Occasion {"saved", true}}) {
        SCOPED_TRACE(occasion.label);
        const QString path = writeFile(u"%1/第一集.md"_s.arg(occasion.label), "甲");
        const QDir manuscripts = QFileInfo(path).dir();
        ManuscriptDocument* document = nullptr;
        // Opening a manuscript clears leftovers too. For the saved row the document is therefore
        // opened, and its background work awaited, before the leftovers are laid out, so that
        // their removal can be credited to the save.
        if (occasion.isSaved) {
            document = &controller.openDocument(path, false);
            document->waitForPendingWrites();
        }
        const QString killed = u".norvelia-save-Ab3dE9"_s;
        // Only the first name should disappear. The second has the right prefix but a different
        // kind of ending, the third has another prefix, and the fourth is an ordinary manuscript.
        for (const QString& name : {killed, u".norvelia-save-其他"_s, u".norvelia-export-Ab3dE9"_s, u"第二集.md"_s})
            writeFile(u"%1/%2"_s.arg(occasion.label, name), QByteArray(4096, 'x'));
        // Another document's save, still writing.
        AtomicWrite live(manuscripts.filePath(u"第二集.md"_s),
            {.temporaryPrefix = u".norvelia-save-"_s, .locksTemporary = true});
        // The write stops between its two steps. Its temporary file has the same prefix as the
        // killed one but is locked, and it must survive the cleaning.
        live.writeTemporary("乙");
        // The temporary names begin with a dot, so without the Hidden filter the list would leave
        // out the very files this test is about.
        const auto entries
            = [&] { return manuscripts.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); };
        // Taken after the live temporary file exists, so the expected list contains it. Saving
        // 第一集.md replaces a name already listed, which leaves the killed file as the one
        // difference.
        QStringList expected = entries();
        expected.removeOne(killed);

        if (occasion.isSaved) {
            document->updateText(u"甲乙"_s);
            EXPECT_EQ(saveInPlace(controller, *document).kind, SaveOutcome::Kind::saved);
        } else {
            document = &controller.openDocument(path, false);
        }
        // The cleaning may still be going on in the background when the open or save returns, so
        // the folder is listed after pending writes are done.
        document->waitForPendingWrites();

        EXPECT_EQ(entries(), expected);
        // Finishing the held write shows that its temporary file was left usable and not merely
        // listed: 第二集.md changes from 4096 bytes of x to 乙.
        live.renameOverTarget();
        EXPECT_EQ(contents(manuscripts.filePath(u"第二集.md"_s)), u"乙"_s.toUtf8());
    }
}

// One way a manuscript can be stored, together with what reading it should report. The mark is
// kept apart from the text, because encode leaves it out.
struct FileForm {
    const char* name;
    QStringConverter::Encoding converter;
    QByteArray byteOrderMark;
    QString text;
    DocumentFile::Encoding encoding;
    QString newline;
};

QByteArray encode(const FileForm& form, const QString& text)
{
    // The encoder is not told to write a byte order mark, so callers put one in front themselves.
    // The same function can then encode a piece added at the end without a mark landing in the
    // middle of the file.
    QStringEncoder encoder(form.converter);
    return QByteArray(encoder.encode(text));
}

const std::vector<FileForm>& fileForms()
{
    // The last row has one line break of each kind and expects CR LF as the preferred one. A save
    // must still leave its single LF and CR as they are.
    static const std::vector<FileForm> forms {
        {"UTF-8, CR LF", QStringConverter::Utf8, {}, u"!内景 客厅 夜\r\n@林默\r\n#你回来了。"_s,
            DocumentFile::Encoding::utf8, u"\r\n"_s},
        {"UTF-8 with mark, LF", QStringConverter::Utf8, QByteArray("\xEF\xBB\xBF"), u"!外景 街道 日\n+雨停了。"_s,
            DocumentFile::Encoding::utf8BOM, u"\n"_s},
        {"UTF-16 LE, CR LF", QStringConverter::Utf16LE, QByteArray("\xFF\xFE"), u"EP01 归来\r\n!内景 车站 夜\r\n"_s,
            DocumentFile::Encoding::utf16LittleEndian, u"\r\n"_s},
        {"UTF-16 BE, CR", QStringConverter::Utf16BE, QByteArray("\xFE\xFF"), u"@苏晴\r#等等我。\r"_s,
            DocumentFile::Encoding::utf16BigEndian, u"\r"_s},
        {"UTF-8, mixed line breaks", QStringConverter::Utf8, {}, u"甲\r\n乙\n丙\r丁"_s,
            DocumentFile::Encoding::utf8, u"\r\n"_s},
    };
    return forms;
}

TEST_F(ManuscriptDocumentSavingTest, AnUneditedFileIsNeverRewritten)
{
    // Both delays are 10 ms, so an autosave set off by merely opening the file would show within
    // the test.
    const ScopedTimings shortAutosave(*services, 10ms, 10ms);
    for (const FileForm& form : fileForms()) {
        SCOPED_TRACE(form.name);
        const QByteArray bytes = form.byteOrderMark + encode(form, form.text);
        const QString path = writeFile(u"原样.md"_s, bytes);
        // A rewrite with identical bytes would pass a comparison of contents, so the file is given
        // an old modification time that such a rewrite would replace.
        const QDateTime old = QDateTime(QDate(2001, 1, 1), QTime(8, 0), Qt::UTC);
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
        }
        ManuscriptDocument& document = controller.openDocument(path, false);
        EXPECT_EQ(document.buffer().snapshot().file.encoding(), form.encoding);

        std::optional<SaveOutcome> outcome;
        // Saving an unedited document answers saved without the writer being started, as the count
        // below confirms.
        controller.saveDocument(document, [&](const SaveOutcome& result) { outcome = result; });
        ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
        EXPECT_EQ(outcome->kind, SaveOutcome::Kind::saved);
        waitPast(services->timings.autosaveDelay);
        bool closed = false;
        controller.closeDocument(document, [&](bool result) { closed = result; });

        // closed is read right after the call, with no wait: closing an unedited document has to
        // answer at once and without a review prompt.
        EXPECT_TRUE(closed);
        EXPECT_EQ(prompter->reviews, 0);
        EXPECT_EQ(writer->started, 0);
        EXPECT_EQ(contents(path), bytes);
        EXPECT_EQ(QFileInfo(path).lastModified(), old);
    }
}

TEST_F(ManuscriptDocumentSavingTest, AnEditedFileIsSavedInItsOwnEncodingAndLineBreak)
{
    for (const FileForm& form : fileForms()) {
        SCOPED_TRACE(form.name);
        const QByteArray bytes = form.byteOrderMark + encode(form, form.text);
        const QString path = writeFile(u"改过.md"_s, bytes);
        ManuscriptDocument& document = controller.openDocument(path, false);
        // Kept by value as the state before the edit, to be compared with what the saved file says
        // when it is read again.
        const DocumentFile opened = document.buffer().snapshot().file;
        EXPECT_EQ(opened.preferredNewline(), form.newline);

        // The window hands over its text with its own line breaks turned into the file's preferred one.
        const QString added = opened.preferredNewline() + u"+新的一行"_s;
        document.updateText(form.text + added);
        std::optional<SaveOutcome> outcome;
        controller.saveDocument(document, [&](const SaveOutcome& result) { outcome = result; });
        ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
        ASSERT_EQ(outcome->kind, SaveOutcome::Kind::saved);

        const QByteArray written = contents(path);
        // The old bytes must be followed by nothing but the encoded addition. That one comparison
        // covers the mark, the encoding and the old line breaks: the mixed row keeps 甲\r\n乙\n丙\r丁
        // and gains \r\n+新的一行.
        EXPECT_EQ(written, bytes + encode(form, added));
        const DocumentFile reopened(written);
        EXPECT_EQ(reopened.encoding(), form.encoding);
        EXPECT_EQ(reopened.preferredNewline(), form.newline);
        EXPECT_EQ(reopened.text(), form.text + added);
        // The next row writes another form to the same path, so this document is closed first and
        // the file is opened afresh.
        controller.closeDocument(document);
    }
}

TEST_F(ManuscriptDocumentSavingTest, AutosaveWritesAnEditedFileInPlaceAfterTheDelay)
{
    const ScopedTimings shortAutosave(*services, 1h, 60ms);
    const QString path = writeFile(u"第一集.md"_s, "甲");
    ManuscriptDocument& document = controller.openDocument(path, false);
    // Read before the first edit, so a write less than 60 ms after typing fails the check below.
    const std::chrono::milliseconds editedAt = elapsed();

    document.updateText(u"甲乙"_s);
    document.updateText(u"甲乙丙"_s);
    // Two edits in quick succession lead to one write, and it carries the later text.
    ASSERT_TRUE(waitUntil([&] { return writer->finished == 1; }));

    EXPECT_GE(elapsed() - editedAt, 60ms);
    EXPECT_EQ(contents(path), u"甲乙丙"_s.toUtf8());
    EXPECT_TRUE(waitUntil([&] { return !document.isEdited(); }));
    EXPECT_EQ(status(document), "已存到文件");
    // Another full delay passes to show that the finished save left no second autosave waiting.
    waitPast(services->timings.autosaveDelay);
    document.waitForPendingWrites();
    EXPECT_EQ(writer->started, 1);
}

TEST_F(ManuscriptDocumentSavingTest, UntitledAndClosedDocumentsAreNotAutosaved)
{
    const ScopedTimings shortAutosave(*services, 1h, 10ms);
    ManuscriptDocument& untitled = controller.openUntitledDocument(false);
    untitled.updateText(u"甲"_s);
    const QString path = writeFile(u"第一集.md"_s, "甲");
    ManuscriptDocument& closing = controller.openDocument(path, false);
    closing.updateText(u"乙"_s);
    // The edit above has an autosave due in 10 ms. Closing must call it off, or 乙 would reach the
    // file of a document that is already closed.
    closing.close();

    waitPast(services->timings.autosaveDelay);
    untitled.waitForPendingWrites();

    EXPECT_EQ(writer->started, 0);
    EXPECT_EQ(contents(path), QByteArray("甲"));
}

// The rename of a save would replace a file whatever its mode: a file the author may not write is refused as
// a write in place would be (no write bit at all refuses even the superuser, whom the tests may run as).
TEST_F(ManuscriptDocumentSavingTest, AReadOnlyFileIsNotSavedOverButSavingElsewhereWorks)
{
    const QString path = writeFile(u"第一集.md"_s, "甲");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    ManuscriptDocument& document = controller.openDocument(path, false);
    document.updateText(u"甲乙"_s);
    // The copy is in place before the save is refused, so the later check can tell that the
    // failure did not remove it.
    ASSERT_TRUE(waitUntil([&] { return copyExists(document.recoveryID()); }));

    const SaveOutcome outcome = save(document, path, SaveOperation::save);

    ASSERT_EQ(outcome.kind, SaveOutcome::Kind::failed);
    EXPECT_EQ(outcome.error->description(), u"无法写入“第一集.md”：没有权限"_s);
    EXPECT_EQ(contents(path), QByteArray("甲"));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    // The mask drops the file type and keeps the permission bits. They must still be 0444, since a
    // save may not make the file writable to get its way.
    EXPECT_EQ(info.st_mode & 07777, 0444u);
    EXPECT_TRUE(waitUntil([&] { return status(document) == "原稿保存失败，恢复副本已存 · 无法写入“第一集.md”：没有权限"; }));
    EXPECT_TRUE(copyExists(document.recoveryID()));

    const QString elsewhere = folder.filePath(u"第一集 副本.md"_s);
    // The refusal belongs to the one file, not to the document: the same document with the same
    // text can be saved under another name, and the read-only file still holds 甲.
    EXPECT_EQ(save(document, elsewhere, SaveOperation::saveAs).kind, SaveOutcome::Kind::saved);
    EXPECT_EQ(contents(elsewhere), u"甲乙"_s.toUtf8());
    EXPECT_EQ(contents(path), QByteArray("甲"));
}

}
