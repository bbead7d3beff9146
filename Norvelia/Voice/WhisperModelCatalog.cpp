/*
 * Supplies the built-in list of models and the base address for fetching them. Entries are matched
 * by position, because entry() indexes the array with the tier's numeric value.
 */
#include "Norvelia/Voice/WhisperModelCatalog.h"

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace Norvelia {

WhisperModelCatalog WhisperModelCatalog::standard()
{
    return {{{
        {whisperModelTierVariant(WhisperModelTier::small),
            {u"ggml-small-q8_0.bin"_s, 264464607,
                "49c8fb02b65e6049d5fa6c04f81f53b867b5ec9540406812c643f177317f779f"}},
        {whisperModelTierVariant(WhisperModelTier::largeV3Turbo),
            {u"ggml-large-v3-turbo-q5_0.bin"_s, 574041195,
                "394221709cd5ad1f40c46e6031ca61bce88931e6e088c188294c6d5a55ffa7e2"}},
    }}};
}

QUrl WhisperModelCatalog::standardRepository()
{
    // The closing slash lets a file name be appended directly.
    return QUrl(u"https://huggingface.co/ggerganov/whisper.cpp/resolve/main/"_s);
}

}
