/*
 * Tests the JSON form of DraftRecord in both directions: what toJson writes, and what fromJson
 * accepts or refuses. Reading tests start from the members of validObject, change one or a few of
 * them and decode the result, while writing tests build a record and look into its JSON. The
 * revision is drawn at random when a record is constructed, so tests compare it with the record's
 * own value or check its form. Refused input must raise a DraftDecodingError that names the kind
 * of fault and the member.
 */
#include "Kestrine/Drafts/DraftDecodingError.h"
#include "Kestrine/Drafts/DraftRecord.h"
#include "Kestrine/Drafts/UuidText.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gmock/gmock.h>

#include <optional>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace {

const QString firstId = u"11111111-AAAA-4BBB-8CCC-DDDDDDDDDDDD"_s;
const QString firstRevision = u"F0F0F0F0-0000-4000-8000-0000000000EE"_s;

// The trailing Z in the text marks it as UTC, so the result does not depend on the machine's time
// zone. Milliseconds may be left out.
QDateTime utc(const char* isoTime)
{
    return QDateTime::fromString(QString::fromLatin1(isoTime), Qt::ISODateWithMs).toUTC();
}

// Holds the six members a record cannot do without. textRevision is left out on purpose, because
// it is optional; tests that need it insert it themselves.
QJsonObject validObject()
{
    return QJsonObject {
        {u"id"_s, firstId},
        {u"name"_s, u"第一集.md"_s},
        {u"text"_s, u"## 第一场\n林晓：你好。\n"_s},
        {u"encoding"_s, u"utf8BOM"_s},
        {u"updatedAt"_s, 1.25},
        {u"revision"_s, firstRevision},
    };
}

QByteArray jsonOf(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

TEST(DraftRecordTest, RoundTripsThroughJsonForEveryEncoding)
{
    // CJK, a full-width space, an emoji, mixed line breaks, and a lone surrogate, which a QString can hold and
    // which must come back as it was rather than make the whole copy unreadable.
    const QString text = u"## 第一场\u3000客厅\r\n林晓：😀\r\t"_s + QChar(0xD800) + u"尾"_s;
    // The encoding is stored as a name beside the text and does not change how the text is
    // written, so the same text has to survive under all four.
    const QList<DocumentFile::Encoding> encodings {DocumentFile::Encoding::utf8,
        DocumentFile::Encoding::utf8BOM, DocumentFile::Encoding::utf16LittleEndian,
        DocumentFile::Encoding::utf16BigEndian};
    for (const DocumentFile::Encoding encoding : encodings) {
        SCOPED_TRACE(DocumentFile::rawValue(encoding).toStdString());
        const DraftRecord record(QUuid::createUuid(), u"第二集 \"草稿\".txt"_s, text, encoding,
            utc("2024-05-06T07:08:09.123Z"), 4321);
        const DraftRecord decoded = DraftRecord::fromJson(record.toJson());
        EXPECT_EQ(decoded, record);
        // The fields are also compared one by one, so the test does not rest on operator== alone
        // and a failure shows which field differs.
        EXPECT_EQ(decoded.text(), text);
        EXPECT_EQ(decoded.encoding(), encoding);
        EXPECT_EQ(decoded.updatedAt(), utc("2024-05-06T07:08:09.123Z"));
    }
}

TEST(DraftRecordTest, KeepsAByteOrderMarkAtTheStartOfTheTextAndTheName)
{
    // A doubled byte-order mark in a file leaves the second one as the text's first character.
    const QString text = u"\uFEFF\uFEFF!内景 客厅 夜"_s;
    const QString name = u"\uFEFF第一集.md"_s;
    const DraftRecord record(QUuid::createUuid(), name, text, DocumentFile::Encoding::utf8BOM,
        utc("2024-05-06T07:08:09Z"), 1);

    const QByteArray json = record.toJson();
    EXPECT_FALSE(json.contains("\xEF\xBB\xBF"));
    EXPECT_TRUE(json.contains(R"("text":"\ufeff\ufeff!)")) << json.toStdString();
    const DraftRecord decoded = DraftRecord::fromJson(json);
    EXPECT_EQ(decoded.text(), text);
    EXPECT_EQ(decoded.name(), name);
}

TEST(DraftRecordTest, WritesTheSevenMembersInTheirStoredForms)
{
    const QUuid id = QUuid::fromString(u"aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee"_s);
    const DraftRecord record(id, u"剧本"_s, u"正文"_s,
        DocumentFile::Encoding::utf16LittleEndian, utc("2001-01-01T00:00:01.250Z"), 17);

    const QJsonObject object = QJsonDocument::fromJson(record.toJson()).object();
    // QJsonObject returns its keys sorted, so this list is alphabetical whatever the order of
    // writing.
    EXPECT_EQ(object.keys(),
        (QStringList {"encoding", "id", "name", "revision", "text", "textRevision", "updatedAt"}));
    EXPECT_TRUE(object.value("textRevision").isDouble());
    EXPECT_EQ(object.value("textRevision").toInteger(), 17);
    EXPECT_EQ(object.value("id").toString(), u"AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE"_s);
    // The value is random, so its form is checked: upper case and 36 characters, that is 32 digits
    // and 4 dashes, without braces.
    const QString revision = object.value("revision").toString();
    EXPECT_EQ(revision, revision.toUpper());
    EXPECT_EQ(revision.size(), 36);
    EXPECT_EQ(QUuid::fromString(revision), record.revision());
    EXPECT_EQ(object.value("name").toString(), u"剧本"_s);
    EXPECT_EQ(object.value("text").toString(), u"正文"_s);
    EXPECT_EQ(object.value("encoding").toString(), u"utf16LittleEndian"_s);
    EXPECT_TRUE(object.value("updatedAt").isDouble());
    EXPECT_DOUBLE_EQ(object.value("updatedAt").toDouble(), 1.25);
    EXPECT_FALSE(record.toJson().contains('\n'));
}

TEST(DraftRecordTest, TimesCountSecondsFromTheStartOf2001)
{
    // From 1970 to 2001 there are 11323 days of 86400 seconds, which gives -978307200 for the Unix
    // epoch. 29 February 2024 is 8459 days after the start of 2001, so noon plus half a second is
    // 730857600 + 43200 + 0.5. Each row is checked in writing and in reading.
    const struct {
        const char* time;
        double seconds;
    } cases[] = {
        {"2001-01-01T00:00:00.000Z", 0.0},
        {"1970-01-01T00:00:00.000Z", -978307200.0},
        {"2024-02-29T12:00:00.500Z", 730900800.5},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.time);
        const DraftRecord record(QUuid::createUuid(), {}, {}, DocumentFile::Encoding::utf8, utc(entry.time), 1);
        EXPECT_DOUBLE_EQ(QJsonDocument::fromJson(record.toJson()).object().value("updatedAt").toDouble(),
            entry.seconds);

        QJsonObject stored = validObject();
        stored.insert(u"updatedAt"_s, entry.seconds);
        EXPECT_EQ(DraftRecord::fromJson(jsonOf(stored)).updatedAt(), utc(entry.time));
    }
}

TEST(DraftRecordTest, ReadsLowerCaseUuidsWholeNumbersAndIgnoresFurtherMembers)
{
    QJsonObject stored = validObject();
    stored.insert(u"id"_s, firstId.toLower());
    stored.insert(u"revision"_s, firstRevision.toLower());
    // A number without a fraction must be read like any other time. The cursor member below is
    // unknown to the record and must not make it unreadable.
    stored.insert(u"updatedAt"_s, 3);
    stored.insert(u"cursor"_s, 12);

    const DraftRecord record = DraftRecord::fromJson(jsonOf(stored));
    EXPECT_EQ(record.id(), QUuid::fromString(firstId));
    EXPECT_EQ(record.revision(), QUuid::fromString(firstRevision));
    EXPECT_EQ(record.name(), u"第一集.md"_s);
    EXPECT_EQ(record.text(), u"## 第一场\n林晓：你好。\n"_s);
    EXPECT_EQ(record.encoding(), DocumentFile::Encoding::utf8BOM);
    EXPECT_EQ(record.updatedAt(), utc("2001-01-01T00:00:03.000Z"));
    EXPECT_EQ(UuidText::upperCase(record.id()), firstId);
}

// Copies written before copies were ordered have no text revision, and stay readable.
TEST(DraftRecordTest, ReadsTheTextRevisionWhereTheCopyHasOne)
{
    // A missing member gives no value, which is not the same as 0. The last row is 2^53 + 1:
    // passing it through a double would give 9007199254740992, so the number has to be read as an
    // integer.
    const struct {
        const char* label;
        std::optional<qint64> stored;
        std::optional<quint64> expected;
    } rows[] = {
        {"none", std::nullopt, std::nullopt},
        {"zero", 0, 0},
        {"a whole number", 42, 42},
        {"beyond the exact doubles", 9007199254740993, 9007199254740993ull},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        QJsonObject stored = validObject();
        if (row.stored)
            stored.insert(u"textRevision"_s, *row.stored);
        EXPECT_EQ(DraftRecord::fromJson(jsonOf(stored)).textRevision(), row.expected);
    }
}

TEST(DraftRecordTest, EveryNewRecordDrawsItsOwnRevision)
{
    const QUuid id = QUuid::createUuid();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const DraftRecord first(id, u"a"_s, u"b"_s, DocumentFile::Encoding::utf8, now, 1);
    const DraftRecord second(id, u"a"_s, u"b"_s, DocumentFile::Encoding::utf8, now, 1);
    EXPECT_FALSE(first.revision().isNull());
    EXPECT_NE(first.revision(), second.revision());
    EXPECT_NE(first, second);
    // Decoding must take over the stored revision. If it drew a new one, a record read back would
    // never equal the one that was written.
    EXPECT_EQ(DraftRecord::fromJson(first.toJson()).revision(), first.revision());
}

TEST(DraftRecordTest, RefusesContentThatIsNotAWholeRecord)
{
    using Case = DraftDecodingError::Case;
    struct Broken {
        const char* label;
        QByteArray json;
        Case expectedCase;
        // Empty where the fault lies in the document as a whole and not in one member.
        QString expectedKey;
    };
    // Replaces one member of a valid record, or adds textRevision, so that member is the only
    // possible cause of the failure.
    const auto with = [](const char* key, const QJsonValue& value) {
        QJsonObject object = validObject();
        object.insert(QString::fromLatin1(key), value);
        return jsonOf(object);
    };
    // A value of the wrong JSON type is a typeMismatch, null is a valueNotFound, and a value of
    // the right type that cannot be used is dataCorrupted: -1, 2.5 and 1e300 are numbers, but not
    // text revisions. QUuid::fromString accepts braces, so the id needs a stricter check than that
    // call. Encoding names are case-sensitive.
    std::vector<Broken> cases {
        {"not JSON", "{\"id\":", Case::dataCorrupted, {}},
        {"empty file", "", Case::dataCorrupted, {}},
        {"an array", "[]", Case::typeMismatch, {}},
        {"null name", with("name", QJsonValue::Null), Case::valueNotFound, "name"},
        {"numeric text", with("text", 5), Case::typeMismatch, "text"},
        {"time as text", with("updatedAt", "0"), Case::typeMismatch, "updatedAt"},
        {"time out of range", with("updatedAt", 1e300), Case::dataCorrupted, "updatedAt"},
        {"id without dashes", with("id", "11111111AAAA4BBB8CCCDDDDDDDDDDDD"), Case::dataCorrupted, "id"},
        {"id in braces", with("id", "{" + firstId + "}"), Case::dataCorrupted, "id"},
        {"id not hexadecimal", with("id", "G1111111-AAAA-4BBB-8CCC-DDDDDDDDDDDD"), Case::dataCorrupted, "id"},
        {"short revision", with("revision", firstRevision.chopped(1)), Case::dataCorrupted, "revision"},
        {"numeric revision", with("revision", 7), Case::typeMismatch, "revision"},
        {"null text revision", with("textRevision", QJsonValue::Null), Case::valueNotFound, "textRevision"},
        {"text revision as text", with("textRevision", "3"), Case::typeMismatch, "textRevision"},
        {"fractional text revision", with("textRevision", 2.5), Case::dataCorrupted, "textRevision"},
        {"negative text revision", with("textRevision", -1), Case::dataCorrupted, "textRevision"},
        {"text revision out of range", with("textRevision", 1e300), Case::dataCorrupted, "textRevision"},
        {"encoding in capitals", with("encoding", "UTF8"), Case::dataCorrupted, "encoding"},
        {"unknown encoding", with("encoding", "gb18030"), Case::dataCorrupted, "encoding"},
    };
    // Removes the required members one at a time. textRevision is absent from this list because a
    // record without it is still valid.
    for (const char* key : {"id", "name", "text", "encoding", "updatedAt", "revision"}) {
        QJsonObject object = validObject();
        object.remove(QString::fromLatin1(key));
        cases.push_back({key, jsonOf(object), Case::keyNotFound, QString::fromLatin1(key)});
    }

    for (const Broken& entry : cases) {
        SCOPED_TRACE(entry.label);
        try {
            DraftRecord::fromJson(entry.json);
            // ADD_FAILURE does not leave the test, so the remaining cases still run and the trace
            // names the one that was wrongly accepted.
            ADD_FAILURE() << "decoded";
        } catch (const DraftDecodingError& error) {
            EXPECT_EQ(error.errorCase(), entry.expectedCase);
            EXPECT_EQ(error.key(), entry.expectedKey);
            EXPECT_EQ(error.domain(), u"DraftDecodingError"_s);
            EXPECT_EQ(error.code(), static_cast<qint64>(entry.expectedCase));
            EXPECT_FALSE(error.description().isEmpty());
        }
    }
}

}
