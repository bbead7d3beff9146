// The file codec: any bytes that open as a manuscript are written back byte for byte, and any text that may
// be saved reopens unchanged in the encoding it was saved in.
//
// Input: the whole input is first opened as file bytes. Then its first byte picks an encoding and the rest
// is read as UTF-16 units of a text to save and reopen.

#include "FuzzSupport.h"

#include "Kestrine/Files/DocumentFile.h"

using namespace Kestrine;
using namespace Kestrine::Fuzzing;

namespace {

using Encoding = DocumentFile::Encoding;

void checkOpenedBytes(QByteArrayView bytes)
{
    try {
        const DocumentFile file(bytes);
        FUZZ_REQUIRE(file.encoded() == bytes);
        // What opened can be saved as it is.
        DocumentFile::validateText(file.text());
    } catch (const DocumentFile::ReadError&) {
    }
}

void checkSavedText(Encoding encoding, const QString& text)
{
    try {
        DocumentFile::validateText(text);
    } catch (const DocumentFile::ReadError&) {
        return;
    }
    // A leading U+FEFF in a file without a mark reads back as the UTF-8 mark itself: a known limit of the
    // form, left to the save path.
    if (encoding == Encoding::utf8 && text.startsWith(QChar(0xFEFF)))
        return;
    const DocumentFile saved(text, encoding);
    const QByteArray bytes = saved.encoded();
    const DocumentFile reopened(bytes);
    FUZZ_REQUIRE(reopened.text() == text);
    FUZZ_REQUIRE(reopened.encoding() == encoding);
    FUZZ_REQUIRE(reopened.preferredNewline() == saved.preferredNewline());
    FUZZ_REQUIRE(reopened.encoded() == bytes);
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    checkOpenedBytes(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    FuzzInput input(data, size);
    const Encoding encoding = input.takeEncoding();
    checkSavedText(encoding, input.takeRemainingText());
    return 0;
}
