#include "Voice/WhisperModelCatalog.h"

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace Norvelia {

WhisperModelCatalog WhisperModelCatalog::standard()
{
    return {{{
        {whisperModelTierVariant(WhisperModelTier::small),
            {u"ggml-small.bin"_s, 487601967, "1be3a9b2063867b937e64e2ec7483364a79917e157fa98c5d94b5c1fffea987b"}},
        {whisperModelTierVariant(WhisperModelTier::largeV3Turbo),
            {u"ggml-large-v3-turbo-q5_0.bin"_s, 574041195,
                "394221709cd5ad1f40c46e6031ca61bce88931e6e088c188294c6d5a55ffa7e2"}},
    }}};
}

QUrl WhisperModelCatalog::standardRepository()
{
    return QUrl(u"https://huggingface.co/ggerganov/whisper.cpp/resolve/main/"_s);
}

}
