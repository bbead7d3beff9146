/*
 * Turns a ggml model file into a CPU-only whisper.cpp context and runs audio through it. The
 * loader passes the context to a recognizer, which owns it and frees it on destruction. A
 * transcription builds its own parameters, then holds the mutex from inference until the texts are
 * copied out, because the segments live in that shared context. A failed load becomes a
 * WhisperModelError, a failed or cancelled inference an empty optional.
 */
#include "Norvelia/Voice/WhisperRecognizer.h"

#include "Norvelia/Voice/WhisperModelError.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <whisper.h>

#include <algorithm>
#include <cstdlib>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

using namespace Qt::StringLiterals;

namespace Norvelia {

namespace {

// Once per process, before the first model: whisper.cpp and ggml log to standard error by default, and a
// fatal error would start a debugger to print a backtrace.
void quietWhisper()
{
    static std::once_flag once;
    std::call_once(once, [] {
        ::setenv("GGML_NO_BACKTRACE", "1", 1);
        whisper_log_set([](ggml_log_level, const char*, void*) {}, nullptr);
    });
}

}

std::shared_ptr<OfflineSpeechRecognizer> WhisperRecognizer::load(const QString& modelPath)
{
    quietWhisper();
    whisper_context_params parameters = whisper_context_default_params();
    parameters.use_gpu = false;
    whisper_context* context = nullptr;
    try {
        context = whisper_init_from_file_with_params(QFile::encodeName(modelPath).constData(), parameters);
    } catch (const std::exception&) {
        context = nullptr;
    }
    // A null return and a caught exception both end here; the error carries the file name without
    // its folder.
    if (!context)
        throw WhisperModelError(WhisperModelError::Case::unreadable, QFileInfo(modelPath).fileName());
    // The constructor is private, so std::make_shared could not call it.
    return std::shared_ptr<OfflineSpeechRecognizer>(new WhisperRecognizer(context));
}

QStringList WhisperRecognizer::missingInstructionSets()
{
    QStringList missing;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("avx2"))
        missing.append(u"AVX2"_s);
    if (!__builtin_cpu_supports("fma"))
        missing.append(u"FMA"_s);
    // clang before version 15 knows no "f16c" for __builtin_cpu_supports, so the CPUID bit is read; the
    // AVX2 check above already covers the system's support for the wide registers.
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    // A processor without CPUID leaf 1 makes __get_cpuid return 0 and counts as lacking F16C.
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx) || !(ecx & bit_F16C))
        missing.append(u"F16C"_s);
#endif
    return missing;
}

WhisperRecognizer::WhisperRecognizer(whisper_context* context)
    : context(context)
{
}

WhisperRecognizer::~WhisperRecognizer()
{
    whisper_free(context);
}

std::optional<QStringList> WhisperRecognizer::transcribe(std::span<const float> samples,
    const std::function<bool()>& isCancelled)
{
    whisper_full_params parameters = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
    parameters.language = "zh";
    parameters.no_timestamps = true;
    parameters.print_special = false;
    parameters.print_progress = false;
    parameters.print_realtime = false;
    parameters.print_timestamps = false;
    // 16 ideal threads become 4, and 2 stay 2.
    parameters.n_threads = std::clamp(QThread::idealThreadCount(), 1, 4);
    parameters.abort_callback = [](void* data) { return (*static_cast<const std::function<bool()>*>(data))(); };
    // The C callback cannot capture, so the caller's function travels as a pointer; it stays valid
    // because whisper_full returns before this method does.
    parameters.abort_callback_user_data = const_cast<std::function<bool()>*>(&isCancelled);

    const std::lock_guard guard(lock);
    int result = -1;
    try {
        result = whisper_full(context, parameters, samples.data(), int(samples.size()));
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // Asking again discards the text when the cancellation came after whisper.cpp's last check.
    if (result != 0 || isCancelled())
        return std::nullopt;
    // Success without segments gives an empty list, not an empty optional.
    QStringList texts;
    const int segments = whisper_full_n_segments(context);
    for (int segment = 0; segment < segments; ++segment)
        texts.append(QString::fromUtf8(whisper_full_get_segment_text(context, segment)));
    return texts;
}

}
