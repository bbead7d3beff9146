/*
 * Pins down how file bytes become text with an encoding and a preferred line break, and how that
 * text becomes bytes again. Building a DocumentFile from bytes checks them and throws ReadError,
 * while building one from text and an encoding accepts anything, which is why validateText exists
 * as a separate step before a save. Expected results are tables of hexadecimal bytes or UTF-16
 * units, and the round-trip cases chain the two constructors through encoded(). The line break is
 * settled at construction and survives later edits, and encoded() writes the text as held.
 */
#include "Kestrine/Files/DocumentFile.h"

#include <gtest/gtest.h>

#include <QSet>

#include <array>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace Kestrine {

// Names the error case in failure messages (found by argument-dependent lookup in the case's namespace).
void PrintTo(DocumentFile::ReadError::Case errorCase, std::ostream* stream)
{
    *stream << (errorCase == DocumentFile::ReadError::Case::invalidEncoding ? "invalidEncoding" : "binaryData");
}

}

namespace {

using Encoding = DocumentFile::Encoding;
using ReadError = DocumentFile::ReadError;
using ErrorCase = DocumentFile::ReadError::Case;

// Loops that must hold for each encoding run over this list. An encoding added to the type has to
// be added here by hand, or those loops pass without testing it.
constexpr std::array allEncodings {
    Encoding::utf8,
    Encoding::utf8BOM,
    Encoding::utf16LittleEndian,
    Encoding::utf16BigEndian,
};

// Bytes written as hexadecimal pairs; spaces are only for reading.
QByteArray hex(const char* pairs)
{
    // fromHex skips characters that are not hexadecimal digits, which is what permits the spaces.
    // A mistyped digit is skipped as well, shifting the bytes after it, without an error.
    return QByteArray::fromHex(pairs);
}

// A text given unit by unit, so unpaired surrogates and NUL can be written.
QString units(std::initializer_list<char16_t> codeUnits)
{
    // The length is passed explicitly, so a NUL unit does not end the text. QString copies the
    // units, so the result outlives the initializer list. The cast relies on QChar having the
    // layout of one char16_t.
    return QString(reinterpret_cast<const QChar*>(codeUnits.begin()), qsizetype(codeUnits.size()));
}

// Turns the constructor's throw into a value that a table can hold: nullopt means the bytes were
// accepted. An exception of another type passes through and fails the test.
std::optional<ErrorCase> decodingError(const QByteArray& data)
{
    try {
        DocumentFile file(data);
        return std::nullopt;
    } catch (const ReadError& error) {
        return error.errorCase();
    }
}

// The counterpart of decodingError for text in memory. Both report through the same two error
// cases, so an unpaired surrogate is invalidEncoding whether it is found in a file or before a
// save.
std::optional<ErrorCase> validationError(const QString& text)
{
    try {
        DocumentFile::validateText(text);
        return std::nullopt;
    } catch (const ReadError& error) {
        return error.errorCase();
    }
}

// SCOPED_TRACE cannot print a QString usefully, so the encoding's stored name is converted to a
// standard string.
std::string traceName(Encoding encoding)
{
    return DocumentFile::rawValue(encoding).toStdString();
}

TEST(DocumentFileDecoding, AcceptsWellFormedFilesInEveryByteForm)
{
    struct Case {
        const char* name;
        const char* bytes;
        QString text;
        Encoding encoding;
        // A text without a line break is expected to answer LF.
        QString newline;
    };
    // Little-endian units have the low byte first: 67 52 2c 67 is U+5267 U+672C, "剧本". U+1F600
    // becomes the pair D83D DE00, stored as 3d d8 00 de. One leading mark is removed and no more,
    // so ef bb bf ef bb bf 41 leaves U+FEFF followed by "A". Replacement characters and
    // noncharacters are well-formed and count as text.
    const std::vector<Case> cases {
        { "empty file", "", u""_s, Encoding::utf8, u"\n"_s },
        { "only the UTF-8 mark", "ef bb bf", u""_s, Encoding::utf8BOM, u"\n"_s },
        { "only the little-endian mark", "ff fe", u""_s, Encoding::utf16LittleEndian, u"\n"_s },
        { "only the big-endian mark", "fe ff", u""_s, Encoding::utf16BigEndian, u"\n"_s },
        { "one ASCII letter", "41", u"A"_s, Encoding::utf8, u"\n"_s },
        { "Chinese in UTF-8", "e5 89 a7 e6 9c ac", u"剧本"_s, Encoding::utf8, u"\n"_s },
        { "Chinese in UTF-8 with mark", "ef bb bf e5 89 a7 0d 0a", u"剧\r\n"_s, Encoding::utf8BOM, u"\r\n"_s },
        { "four-byte UTF-8", "f0 9f 98 80", u"\U0001F600"_s, Encoding::utf8, u"\n"_s },
        { "UTF-8 just below the surrogates", "ed 9f bf", u"\uD7FF"_s, Encoding::utf8, u"\n"_s },
        { "UTF-8 just above the surrogates", "ee 80 80", u"\uE000"_s, Encoding::utf8, u"\n"_s },
        { "UTF-8 highest code point", "f4 8f bf bf", u"\U0010FFFF"_s, Encoding::utf8, u"\n"_s },
        { "UTF-8 lowest of each length", "c2 80 e0 a0 80 f0 90 80 80", u"\u0080\u0800\U00010000"_s,
            Encoding::utf8, u"\n"_s },
        { "UTF-8 replacement character is text", "ef bf bd", u"\uFFFD"_s, Encoding::utf8, u"\n"_s },
        { "UTF-8 noncharacter is text", "ef bf bf", u"\uFFFF"_s, Encoding::utf8, u"\n"_s },
        { "C1 control NEL passes", "c2 85", u"\u0085"_s, Encoding::utf8, u"\n"_s },
        { "tab, form feed, CR and LF pass", "09 0c 0d 0a", u"\t\f\r\n"_s, Encoding::utf8, u"\r\n"_s },
        { "second UTF-8 mark stays in the text", "ef bb bf ef bb bf 41", u"\uFEFFA"_s, Encoding::utf8BOM,
            u"\n"_s },
        { "little-endian Chinese", "ff fe 67 52 2c 67", u"剧本"_s, Encoding::utf16LittleEndian, u"\n"_s },
        { "big-endian Chinese", "fe ff 52 67 67 2c", u"剧本"_s, Encoding::utf16BigEndian, u"\n"_s },
        { "little-endian surrogate pair", "ff fe 3d d8 00 de", u"\U0001F600"_s, Encoding::utf16LittleEndian,
            u"\n"_s },
        { "big-endian surrogate pair", "fe ff d8 3d de 00", u"\U0001F600"_s, Encoding::utf16BigEndian,
            u"\n"_s },
        { "little-endian CR LF", "ff fe 41 00 0d 00 0a 00", u"A\r\n"_s, Encoding::utf16LittleEndian,
            u"\r\n"_s },
        { "big-endian lone CR", "fe ff 00 41 00 0d 00 42", u"A\rB"_s, Encoding::utf16BigEndian, u"\r"_s },
        { "second UTF-16 mark stays in the text", "ff fe ff fe 41 00", u"\uFEFFA"_s,
            Encoding::utf16LittleEndian, u"\n"_s },
        { "UTF-16 noncharacter is text", "fe ff ff fe", u"\uFFFE"_s, Encoding::utf16BigEndian, u"\n"_s },
    };

    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Decoding happens in the constructor, so a wrongly refused row throws here and ends the
        // test before the later rows run.
        const DocumentFile file(hex(testCase.bytes));
        EXPECT_EQ(file.text(), testCase.text);
        EXPECT_EQ(file.encoding(), testCase.encoding);
        EXPECT_EQ(file.preferredNewline(), testCase.newline);
    }
}

TEST(DocumentFileDecoding, RefusesIllFormedAndBinaryFiles)
{
    struct Case {
        const char* name;
        const char* bytes;
        ErrorCase error;
    };
    // Order matters where a row has two faults: malformed encoding is reported before control
    // characters. For example, ff fe 00 00 00 has three bytes after the mark, so the odd length
    // wins over the NUL unit. With ff fe 00 00 the length is even, the mark selects little-endian
    // UTF-16 and the remaining unit is NUL, giving binaryData. Without a mark, 41 00 42 00 is
    // valid UTF-8 containing NULs, so it is binaryData too.
    const std::vector<Case> cases {
        // UTF-16: odd lengths and unpaired surrogates.
        { "little-endian mark and three bytes", "ff fe 41 00 42", ErrorCase::invalidEncoding },
        { "little-endian mark and one byte", "ff fe 41", ErrorCase::invalidEncoding },
        { "big-endian mark and one byte", "fe ff 00", ErrorCase::invalidEncoding },
        { "lone high surrogate at the end", "ff fe 00 d8", ErrorCase::invalidEncoding },
        { "lone low surrogate", "ff fe 00 dc 41 00", ErrorCase::invalidEncoding },
        { "high surrogate before a letter", "ff fe 3d d8 41 00", ErrorCase::invalidEncoding },
        { "surrogates in the wrong order", "fe ff de 00 d8 3d", ErrorCase::invalidEncoding },
        { "two high surrogates then a low one", "fe ff d8 3d d8 3d de 00", ErrorCase::invalidEncoding },
        { "big-endian high surrogate at the end", "fe ff 00 41 d8 3d", ErrorCase::invalidEncoding },
        { "odd length is tested before the controls", "ff fe 00 00 00", ErrorCase::invalidEncoding },
        { "unpaired surrogate is tested before the controls", "ff fe 00 00 00 d8",
            ErrorCase::invalidEncoding },
        // UTF-8: lone, cut-off, overlong, surrogate and out-of-range sequences.
        { "single FF byte", "ff", ErrorCase::invalidEncoding },
        { "single FE byte", "fe", ErrorCase::invalidEncoding },
        { "lone continuation byte", "80", ErrorCase::invalidEncoding },
        { "continuation byte after a letter", "41 bf", ErrorCase::invalidEncoding },
        { "cut-off three-byte sequence at the end", "e5 89", ErrorCase::invalidEncoding },
        { "cut-off three-byte sequence before a letter", "e5 89 41", ErrorCase::invalidEncoding },
        { "cut-off four-byte sequence", "f0 9f 98", ErrorCase::invalidEncoding },
        { "partial UTF-8 mark", "ef bb", ErrorCase::invalidEncoding },
        { "overlong slash C0 AF", "c0 af", ErrorCase::invalidEncoding },
        { "overlong C1 BF", "c1 bf", ErrorCase::invalidEncoding },
        { "overlong three-byte", "e0 80 af", ErrorCase::invalidEncoding },
        { "overlong three-byte just below U+0800", "e0 9f bf", ErrorCase::invalidEncoding },
        { "overlong four-byte", "f0 80 80 af", ErrorCase::invalidEncoding },
        { "overlong four-byte just below U+10000", "f0 8f bf bf", ErrorCase::invalidEncoding },
        { "encoded high surrogate", "ed a0 80", ErrorCase::invalidEncoding },
        { "encoded low surrogate", "ed bf bf", ErrorCase::invalidEncoding },
        { "surrogate pair encoded as two sequences", "ed a0 bd ed b8 80", ErrorCase::invalidEncoding },
        { "above U+10FFFF", "f4 90 80 80", ErrorCase::invalidEncoding },
        { "F5 lead byte", "f5 80 80 80", ErrorCase::invalidEncoding },
        { "five-byte lead", "f8 88 80 80 80", ErrorCase::invalidEncoding },
        { "GB 18030 Chinese", "be e7 b1 be", ErrorCase::invalidEncoding },
        { "ill-formed after the UTF-8 mark", "ef bb bf ff fe", ErrorCase::invalidEncoding },
        { "ill-formed wins over control bytes", "00 01 ff", ErrorCase::invalidEncoding },
        // Control characters in well-formed text.
        { "Latin UTF-16 without a mark", "41 00 42 00", ErrorCase::binaryData },
        { "UTF-32 little-endian mark", "ff fe 00 00", ErrorCase::binaryData },
        { "NUL", "00", ErrorCase::binaryData },
        { "backspace", "41 08", ErrorCase::binaryData },
        { "vertical tab", "41 0b 42", ErrorCase::binaryData },
        { "shift out", "0e", ErrorCase::binaryData },
        { "escape", "1b 5b 30 6d", ErrorCase::binaryData },
        { "unit separator", "1f", ErrorCase::binaryData },
        { "DEL", "7f", ErrorCase::binaryData },
        { "control after the UTF-8 mark", "ef bb bf 41 07", ErrorCase::binaryData },
        { "control in big-endian text", "fe ff 52 67 00 1b", ErrorCase::binaryData },
        { "DEL in little-endian text", "ff fe 7f 00", ErrorCase::binaryData },
    };

    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Comparing with the optional also catches bytes that were wrongly accepted, because
        // nullopt never equals an error case.
        EXPECT_EQ(decodingError(hex(testCase.bytes)), testCase.error);
    }
}

TEST(DocumentFileDecoding, DecodesLargeFilesInEveryEncoding)
{
    QString text;
    // The block mixes CR LF, LF and lone CR with one-, three- and four-byte UTF-8 characters. It
    // takes 75 bytes in UTF-8, an odd number, so over many repeats its characters fall at shifting
    // offsets from any power-of-two boundary, where a decoder working in chunks could split them.
    const QString block = u"!内景 咖啡馆 - 夜\r\n@林默\n（低声）\r你来了。\U0001F600 Latin text\n\n"_s;
    text.reserve(block.size() * 60000);
    for (int index = 0; index < 60000; ++index)
        text += block;

    for (const Encoding encoding : allEncodings) {
        SCOPED_TRACE(traceName(encoding));
        const QByteArray bytes = DocumentFile(text, encoding).encoded();
        // The block has 41 UTF-16 units, so 60000 repeats make 4,920,000 bytes in UTF-16 and
        // 4,500,000 in UTF-8, before any mark. Both exceed the 3,145,728 required here. Shortening
        // the block or the count can break this guard.
        ASSERT_GT(bytes.size(), 3 * 1024 * 1024);
        const DocumentFile decoded(bytes);
        EXPECT_EQ(decoded.text(), text);
        EXPECT_EQ(decoded.encoding(), encoding);
        // Encoding again catches a lost or doubled mark, which comparing the text alone would
        // miss.
        EXPECT_EQ(decoded.encoded(), bytes);
    }
}

TEST(DocumentFileReadError, CarriesDomainCodeAndChineseDescription)
{
    // The domain and the numeric codes are fixed values that callers can compare: 0 for
    // invalidEncoding and 1 for binaryData. Reordering the cases must not change them.
    const ReadError invalidEncoding(ErrorCase::invalidEncoding);
    EXPECT_EQ(invalidEncoding.domain(), u"DocumentFile.ReadError"_s);
    EXPECT_EQ(invalidEncoding.code(), 0);
    EXPECT_EQ(invalidEncoding.description(), u"无法读取文稿编码。请使用 UTF-8，或带字节序标记的 UTF-16。"_s);
    // what() has to carry the same message as description(), as UTF-8 bytes.
    EXPECT_STREQ(invalidEncoding.what(), "无法读取文稿编码。请使用 UTF-8，或带字节序标记的 UTF-16。");

    const ReadError binaryData(ErrorCase::binaryData);
    EXPECT_EQ(binaryData.domain(), u"DocumentFile.ReadError"_s);
    EXPECT_EQ(binaryData.code(), 1);
    EXPECT_EQ(binaryData.description(), u"这个文件含有二进制数据，无法作为剧本文本打开。"_s);
}

TEST(DocumentFileReadError, IsEquatableAndHashableByCase)
{
    EXPECT_EQ(ReadError(ErrorCase::binaryData), ReadError(ErrorCase::binaryData));
    EXPECT_FALSE(ReadError(ErrorCase::binaryData) == ReadError(ErrorCase::invalidEncoding));

    // The set needs a hash that agrees with equality: three errors go in, the two binaryData ones
    // collapse, and two remain.
    const QSet<ReadError> errors { ReadError(ErrorCase::binaryData), ReadError(ErrorCase::binaryData),
        ReadError(ErrorCase::invalidEncoding) };
    EXPECT_EQ(errors.size(), 2);
}

TEST(DocumentFileReadError, ReachesCallersAsAnError)
{
    // Catching the base type by reference shows that a handler knowing nothing of DocumentFile
    // still receives the specific domain and code.
    try {
        DocumentFile file(hex("ff"));
        FAIL() << "ill-formed bytes were decoded";
    } catch (const Error& error) {
        EXPECT_EQ(error.domain(), u"DocumentFile.ReadError"_s);
        EXPECT_EQ(error.code(), 0);
    }
}

TEST(DocumentFileNewline, TakesTheFirstLineBreakOfTheText)
{
    struct Case {
        const char* name;
        QString text;
        QString newline;
    };
    // The first break decides, not the most frequent one: "a\r\nb\nc\n" has one CR LF and two LF,
    // yet answers CR LF. A CR has to be checked against the next unit, so "\r\n" is one break,
    // while in "a\rb\r\n" the first CR stands alone. In "\n\r" the LF comes first and the CR is
    // not joined to it.
    const std::vector<Case> cases {
        { "empty text", u""_s, u"\n"_s },
        { "no line break", u"剧本"_s, u"\n"_s },
        { "LF", u"a\nb"_s, u"\n"_s },
        { "CR LF first, LF later", u"a\r\nb\nc\n"_s, u"\r\n"_s },
        { "LF first, CR LF later", u"a\nb\r\nc\r\n"_s, u"\n"_s },
        { "only CR at the end", u"a\r"_s, u"\r"_s },
        { "CR between two letters", u"a\rb"_s, u"\r"_s },
        { "CR first, CR LF later", u"a\rb\r\n"_s, u"\r"_s },
        { "LF CR counts as LF", u"\n\r"_s, u"\n"_s },
        { "line break first", u"\r\n"_s, u"\r\n"_s },
    };

    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The two constructors must agree on the line break, so the same text is given once
        // directly and once as UTF-8 bytes.
        EXPECT_EQ(DocumentFile(testCase.text, Encoding::utf8).preferredNewline(), testCase.newline);
        EXPECT_EQ(DocumentFile(testCase.text.toUtf8()).preferredNewline(), testCase.newline);
    }
}

TEST(DocumentFileNewline, StaysFixedWhenTheTextChanges)
{
    // The CR LF found here is kept for the object's life, although the text set next contains LF
    // and CR but no CR LF. Code that adds lines after an edit can therefore still follow the style
    // the file was opened with.
    DocumentFile file(u"a\r\nb"_s, Encoding::utf16BigEndian);
    file.setText(u"a\nb\rc"_s);
    EXPECT_EQ(file.preferredNewline(), u"\r\n"_s);
    EXPECT_EQ(file.encoding(), Encoding::utf16BigEndian);
    // The text is written exactly as held, not converted to the preferred line break.
    EXPECT_EQ(file.encoded(), hex("fe ff 00 61 00 0a 00 62 00 0d 00 63"));

    // An empty new document has no break to detect and falls back to LF.
    const DocumentFile fresh(QString(), Encoding::utf8);
    EXPECT_EQ(fresh.preferredNewline(), u"\n"_s);
}

TEST(DocumentFileTextInitialiser, KeepsTextAndEncodingWithoutValidating)
{
    // The text holds a NUL and an unpaired high surrogate, both of which validateText refuses. The
    // constructor must keep them unchanged, so an unsaveable text is reported when validated and
    // not lost or altered earlier.
    const QString unsaveable = units({ u'a', 0x0000, 0xD800, u'\r', u'b' });
    for (const Encoding encoding : allEncodings) {
        SCOPED_TRACE(traceName(encoding));
        const DocumentFile file(unsaveable, encoding);
        EXPECT_EQ(file.text(), unsaveable);
        EXPECT_EQ(file.encoding(), encoding);
        // The search for a line break must pass the NUL and the lone surrogate to reach the CR.
        // The "b" after it makes this a lone CR.
        EXPECT_EQ(file.preferredNewline(), u"\r"_s);
    }
}

TEST(DocumentFileValidation, RefusesControlsAndUnpairedSurrogates)
{
    struct Case {
        const char* name;
        QString text;
        // No value means the text may be saved.
        std::optional<ErrorCase> error;
    };
    // Surrogates are judged across the whole text before controls: 0000 D800 starts with a
    // control, yet the answer is invalidEncoding. Pairs are consumed from the left, so in D83D
    // DE00 DE00 the first two units match and the third is left over. The C1 range U+0080 to
    // U+009F passes, while DEL and the low controls other than tab, LF, form feed and CR are
    // refused.
    const std::vector<Case> cases {
        { "empty text", u""_s, std::nullopt },
        { "tab, form feed, CR and LF", u"a\tb\fc\r\nd\re\n"_s, std::nullopt },
        { "Chinese and a surrogate pair", u"剧本\U0001F600"_s, std::nullopt },
        { "C1 controls", u"\u0080\u0085\u009F"_s, std::nullopt },
        { "byte-order mark character", u"\uFEFFa"_s, std::nullopt },
        { "vertical tab", u"a\vb"_s, ErrorCase::binaryData },
        { "escape", u"\x1b[0m"_s, ErrorCase::binaryData },
        { "NUL", units({ u'a', 0x0000, u'b' }), ErrorCase::binaryData },
        { "DEL", u"a\x7f"_s, ErrorCase::binaryData },
        { "start of heading", u"\x01"_s, ErrorCase::binaryData },
        { "lone high surrogate at the end", units({ u'a', 0xD83D }), ErrorCase::invalidEncoding },
        { "lone low surrogate", units({ 0xDE00, u'a' }), ErrorCase::invalidEncoding },
        { "high surrogate before a letter", units({ 0xD83D, u'a' }), ErrorCase::invalidEncoding },
        { "surrogates in the wrong order", units({ 0xDE00, 0xD83D }), ErrorCase::invalidEncoding },
        { "unpaired surrogate after a pair", units({ 0xD83D, 0xDE00, 0xDE00 }), ErrorCase::invalidEncoding },
        { "unpaired surrogate is reported before a control", units({ 0x0000, 0xD800 }),
            ErrorCase::invalidEncoding },
    };

    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(validationError(testCase.text), testCase.error);
    }
}

// The reason unpaired surrogates are refused before a save: no encoding writes them so that the file reopens
// with the same text.
TEST(DocumentFileValidation, UnpairedSurrogatesCannotBeWrittenFaithfully)
{
    const QString text = units({ u'a', 0xD800, u'b' });
    for (const Encoding encoding : allEncodings) {
        SCOPED_TRACE(traceName(encoding));
        const QByteArray bytes = DocumentFile(text, encoding).encoded();
        // Either outcome proves the point: the bytes reopen as a different text, or they are
        // refused as invalidEncoding. A binaryData error would fail, since the text contains no
        // control character.
        try {
            EXPECT_NE(DocumentFile(bytes).text(), text);
        } catch (const ReadError& error) {
            EXPECT_EQ(error.errorCase(), ErrorCase::invalidEncoding);
        }
    }
}

TEST(DocumentFileEncoding, WritesTheMarkAndUnitsOfEachEncoding)
{
    struct Case {
        Encoding encoding;
        // The bytes expected for an empty text, which are the encoding's mark alone.
        const char* mark;
        const char* bytes;
    };
    // One character of each interesting size: "A" takes one UTF-8 byte, "剧" three and the emoji
    // four. In UTF-16 the emoji takes two units, and in big-endian form it is d8 3d de 00: the
    // bytes swap within each unit, but the units keep their order.
    const QString text = u"A剧\r\n\U0001F600"_s;
    const std::vector<Case> cases {
        { Encoding::utf8, "", "41 e5 89 a7 0d 0a f0 9f 98 80" },
        { Encoding::utf8BOM, "ef bb bf", "ef bb bf 41 e5 89 a7 0d 0a f0 9f 98 80" },
        { Encoding::utf16LittleEndian, "ff fe", "ff fe 41 00 67 52 0d 00 0a 00 3d d8 00 de" },
        { Encoding::utf16BigEndian, "fe ff", "fe ff 00 41 52 67 00 0d 00 0a d8 3d de 00" },
    };

    for (const Case& testCase : cases) {
        SCOPED_TRACE(traceName(testCase.encoding));
        EXPECT_EQ(DocumentFile(text, testCase.encoding).encoded(), hex(testCase.bytes));
        // An empty document still writes its mark, so the encoding is recognised when the file is
        // reopened. Plain UTF-8 has no mark and gives an empty file.
        EXPECT_EQ(DocumentFile(QString(), testCase.encoding).encoded(), hex(testCase.mark));
    }
}

TEST(DocumentFileRoundTrip, UneditedFilesAreWrittenBackByteForByte)
{
    struct Case {
        const char* name;
        const char* bytes;
    };
    // The mixed rows would change under any line-break conversion: 41 0d 0a 42 0a 43 0d 44 0d 0d
    // 0a holds CR LF, LF, CR, then a CR directly before another CR LF. In the row with two marks
    // the first is removed and written back as the encoding's mark, while the second travels
    // through as text.
    const std::vector<Case> cases {
        { "UTF-8 LF", "e5 89 a7 0a 41 0a" },
        { "UTF-8 CR LF", "e5 89 a7 0d 0a 41 0d 0a" },
        { "UTF-8 CR", "e5 89 a7 0d 41 0d" },
        { "UTF-8 mixed", "41 0d 0a 42 0a 43 0d 44 0d 0d 0a" },
        { "UTF-8 with mark, mixed", "ef bb bf 41 0a 42 0d 0a 43 0d" },
        { "UTF-8 with two marks", "ef bb bf ef bb bf 0d 0a" },
        { "UTF-16 LE LF", "ff fe 67 52 0a 00 41 00" },
        { "UTF-16 LE CR LF", "ff fe 67 52 0d 00 0a 00 41 00 0d 00 0a 00" },
        { "UTF-16 LE CR", "ff fe 67 52 0d 00 41 00 0d 00" },
        { "UTF-16 LE mixed", "ff fe 41 00 0a 00 42 00 0d 00 0a 00 3d d8 00 de 0d 00" },
        { "UTF-16 BE LF", "fe ff 52 67 00 0a 00 41" },
        { "UTF-16 BE CR LF", "fe ff 52 67 00 0d 00 0a 00 41 00 0d 00 0a" },
        { "UTF-16 BE CR", "fe ff 52 67 00 0d 00 41 00 0d" },
        { "UTF-16 BE mixed", "fe ff 00 41 00 0d 00 42 00 0a d8 3d de 00 00 0d 00 0a" },
    };

    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Kept in a variable because the same bytes are both the input and the expected output.
        const QByteArray bytes = hex(testCase.bytes);
        EXPECT_EQ(DocumentFile(bytes).encoded(), bytes);
    }
}

TEST(DocumentFileRoundTrip, EverySaveableTextReopensUnchangedInEveryEncoding)
{
    // These texts start in memory, unlike the byte rows of the previous test, so each one is tried
    // in encodings it was never read from. The list includes an empty text, each line-break style,
    // a mixture with consecutive breaks, a leading U+FEFF, and noncharacters.
    const std::vector<QString> texts {
        u""_s,
        u"!内景 咖啡馆 - 夜\n@林默\n（低声）\n你来了。\n"_s,
        u"!内景 咖啡馆 - 夜\r\n@林默\r\n你来了。\r\n"_s,
        u"!内景 咖啡馆 - 夜\r@林默\r你来了。\r"_s,
        u"a\r\nb\nc\rd\r\r\n\n"_s,
        u"\uFEFF开头的标记\n"_s,
        u"\U0001F600\U0010FFFF\uFFFD\uFFFE\t\f\u0085"_s,
    };

    for (const QString& text : texts) {
        // Reopening unchanged is promised just for texts that pass validation, so a text that
        // fails it would make the checks below meaningless and stops the test.
        ASSERT_EQ(validationError(text), std::nullopt);
        for (const Encoding encoding : allEncodings) {
            // A leading U+FEFF in a file without a mark would read back as the UTF-8 mark itself.
            if (encoding == Encoding::utf8 && text.startsWith(QChar(0xFEFF)))
                continue;
            SCOPED_TRACE(traceName(encoding) + " " + text.toStdString());
            const DocumentFile original(text, encoding);
            const QByteArray bytes = original.encoded();
            const DocumentFile reopened(bytes);
            EXPECT_EQ(reopened.text(), text);
            EXPECT_EQ(reopened.encoding(), encoding);
            // One side found its line break in the original text and the other in the decoded
            // bytes, so a break damaged on the way would show here.
            EXPECT_EQ(reopened.preferredNewline(), original.preferredNewline());
            EXPECT_EQ(reopened.encoded(), bytes);
        }
    }
}

TEST(DocumentFileEncodingName, ConvertsByExactCaseName)
{
    // The names are checked in both directions, so a stored name leads back to the encoding it
    // came from. Renaming one would make names already stored unreadable.
    const std::vector<std::pair<Encoding, QString>> names {
        { Encoding::utf8, u"utf8"_s },
        { Encoding::utf8BOM, u"utf8BOM"_s },
        { Encoding::utf16LittleEndian, u"utf16LittleEndian"_s },
        { Encoding::utf16BigEndian, u"utf16BigEndian"_s },
    };
    for (const auto& [encoding, name] : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(DocumentFile::rawValue(encoding), name);
        EXPECT_EQ(DocumentFile::encodingFromRawValue(name), encoding);
    }

    // Matching is exact: a different letter case, a trailing space, a hyphen or a shortened name
    // gives no encoding. The caller gets nullopt rather than a default and has to decide what to
    // do with an unknown name.
    for (const QString& unknown : { u"UTF8"_s, u"utf8bom"_s, u""_s, u"utf8 "_s, u"utf16"_s, u"utf-8"_s }) {
        SCOPED_TRACE(unknown.toStdString());
        EXPECT_EQ(DocumentFile::encodingFromRawValue(unknown), std::nullopt);
    }
}

}
