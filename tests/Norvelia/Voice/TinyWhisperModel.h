#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <QFloat16>

#include <cstring>
#include <initializer_list>

// Tiny Whisper models in whisper.cpp's ggml format, written by the tests (no real model can be fetched in a
// test, and none is ever committed). A model has the multilingual vocabulary size, 64-wide states and one
// layer each; its weights are set by hand so that whatever audio it hears, the decoder emits one fixed
// Chinese sentence, one character per token, and then ends: the text of a transcription is known in advance
// while loading, decoding and the options all run through whisper.cpp for real.
//
// How the weights decide the text: every layer adds nothing (its output projections are zero), so the
// decoder's last layer norm sees a token's embedding plus its position's. Position p has a large spike in
// dimension p, which dominates the norm; the token to emit at position p is the one whose embedding has
// a smaller spike in dimension p. After the four prompt tokens (start, "zh", transcribe, no timestamps,
// positions 0 to 3) the sentence's k-th character is therefore emitted at position 3 + k and the end token
// after the last one.
namespace TinyWhisperModel {

inline const QString& sentence()
{
    using namespace Qt::StringLiterals;
    static const QString text = u"雨夜里她推门进来"_s;
    return text;
}

namespace Detail {

constexpr qint32 vocabularySize = 51865;
constexpr qint32 state = 64;
constexpr qint32 audioContext = 64;
constexpr qint32 textContext = 64;
constexpr qint32 mels = 80;
constexpr qint32 fftBins = 201;
constexpr qint32 endToken = 50257;
constexpr qint32 typeF32 = 0;
constexpr qint32 typeF16 = 1;
constexpr float positionSpike = 100;
constexpr float tokenSpike = 10;

inline void putInt(QByteArray& out, qint32 value)
{
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

inline void putValue(QByteArray& out, qint32 type, float value)
{
    if (type == typeF32) {
        out.append(reinterpret_cast<const char*>(&value), sizeof value);
        return;
    }
    const qfloat16 half(value);
    out.append(reinterpret_cast<const char*>(&half), sizeof half);
}

// A tensor whose values are `fill`, except `spikes` (index, value) pairs; dims in ggml order, fastest first.
inline void putTensor(QByteArray& out, const char* name, qint32 type, std::initializer_list<qint32> dims, float fill,
    const QList<QPair<qint64, float>>& spikes = {})
{
    putInt(out, qint32(dims.size()));
    putInt(out, qint32(std::strlen(name)));
    putInt(out, type);
    qint64 count = 1;
    for (qint32 dim : dims) {
        putInt(out, dim);
        count *= dim;
    }
    out.append(name);
    const qsizetype start = out.size();
    const int width = type == typeF32 ? 4 : 2;
    out.reserve(start + count * width);
    for (qint64 index = 0; index < count; ++index)
        putValue(out, type, fill);
    for (const auto& [index, value] : spikes) {
        QByteArray one;
        putValue(one, type, value);
        std::memcpy(out.data() + start + index * width, one.constData(), width);
    }
}

inline void putLayerNorm(QByteArray& out, const QByteArray& prefix)
{
    putTensor(out, (prefix + ".weight").constData(), typeF32, {state}, 1);
    putTensor(out, (prefix + ".bias").constData(), typeF32, {state}, 0);
}

// Query, key, value and output projections, all zero, so the block adds nothing.
inline void putAttention(QByteArray& out, const QByteArray& prefix)
{
    putTensor(out, (prefix + ".query.weight").constData(), typeF16, {state, state}, 0);
    putTensor(out, (prefix + ".query.bias").constData(), typeF32, {state}, 0);
    putTensor(out, (prefix + ".key.weight").constData(), typeF16, {state, state}, 0);
    putTensor(out, (prefix + ".value.weight").constData(), typeF16, {state, state}, 0);
    putTensor(out, (prefix + ".value.bias").constData(), typeF32, {state}, 0);
    putTensor(out, (prefix + ".out.weight").constData(), typeF16, {state, state}, 0);
    putTensor(out, (prefix + ".out.bias").constData(), typeF32, {state}, 0);
}

inline void putMlp(QByteArray& out, const QByteArray& prefix)
{
    putLayerNorm(out, prefix + ".mlp_ln");
    putTensor(out, (prefix + ".mlp.0.weight").constData(), typeF16, {state, 4 * state}, 0);
    putTensor(out, (prefix + ".mlp.0.bias").constData(), typeF32, {4 * state}, 0);
    putTensor(out, (prefix + ".mlp.2.weight").constData(), typeF16, {4 * state, state}, 0);
    putTensor(out, (prefix + ".mlp.2.bias").constData(), typeF32, {state}, 0);
}

inline QByteArray header()
{
    QByteArray out;
    putInt(out, 0x67676d6c);
    for (qint32 value : {vocabularySize, audioContext, state, 1, 1, textContext, state, 1, 1, mels, typeF16})
        putInt(out, value);
    putInt(out, mels);
    putInt(out, fftBins);
    out.append(QByteArray(mels * fftBins * 4, '\0'));
    // The loader names every token not listed here itself; it needs " " and the sentence's characters.
    const QStringList tokens = QStringList {QString(u' ')} + sentence().split(QString(), Qt::SkipEmptyParts);
    putInt(out, qint32(tokens.size()));
    for (const QString& token : tokens) {
        const QByteArray utf8 = token.toUtf8();
        putInt(out, qint32(utf8.size()));
        out.append(utf8);
    }
    return out;
}

}

// The model that decodes everything to sentence() (about 7 MB).
inline QByteArray modelBytes()
{
    using namespace Detail;
    QByteArray out = header();

    putTensor(out, "encoder.positional_embedding", typeF32, {state, audioContext}, 0);
    putTensor(out, "encoder.conv1.weight", typeF16, {3, mels, state}, 0);
    putTensor(out, "encoder.conv1.bias", typeF32, {1, state}, 0);
    putTensor(out, "encoder.conv2.weight", typeF16, {3, state, state}, 0);
    putTensor(out, "encoder.conv2.bias", typeF32, {1, state}, 0);
    putLayerNorm(out, "encoder.ln_post");
    putMlp(out, "encoder.blocks.0");
    putLayerNorm(out, "encoder.blocks.0.attn_ln");
    putAttention(out, "encoder.blocks.0.attn");

    QList<QPair<qint64, float>> positionSpikes;
    for (qint32 position = 0; position < textContext; ++position)
        positionSpikes.append({qint64(position) * state + position, positionSpike});
    putTensor(out, "decoder.positional_embedding", typeF32, {state, textContext}, 0, positionSpikes);

    const qint32 characters = qint32(sentence().size());
    QList<QPair<qint64, float>> tokenSpikes;
    for (qint32 k = 0; k < characters; ++k)
        tokenSpikes.append({qint64(k + 1) * state + 3 + k, tokenSpike});
    tokenSpikes.append({qint64(endToken) * state + 3 + characters, tokenSpike});
    putTensor(out, "decoder.token_embedding.weight", typeF16, {state, vocabularySize}, 0, tokenSpikes);
    putLayerNorm(out, "decoder.ln");

    putMlp(out, "decoder.blocks.0");
    putLayerNorm(out, "decoder.blocks.0.attn_ln");
    putAttention(out, "decoder.blocks.0.attn");
    putLayerNorm(out, "decoder.blocks.0.cross_attn_ln");
    putAttention(out, "decoder.blocks.0.cross_attn");
    return out;
}

// A model without tensors (about 64 KB): it loads, and every transcription yields no segment.
inline QByteArray emptyModelBytes()
{
    return Detail::header();
}

inline bool write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QByteArray sha256Hex(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

}
