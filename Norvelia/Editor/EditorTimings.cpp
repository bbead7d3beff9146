/*
 * Hands every caller a reference to one set of timings, built on the first call.
 */
#include "Norvelia/Editor/EditorTimings.h"

namespace Norvelia {

EditorTimings& editorTimings()
{
    static EditorTimings timings;
    return timings;
}

}
