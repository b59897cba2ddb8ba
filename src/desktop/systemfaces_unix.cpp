#include "desktop/systemfaces.h"

#include <QFile>

#include <optional>
#include <type_traits>

#include <dlfcn.h>
#include <fontconfig/fontconfig.h>

namespace {
// The functions of fontconfig the launcher calls, each declared and looked up by this one list.
#define ORVALET_FC_FUNCTIONS(X)                                                                    \
    X(FcInitLoadConfigAndFonts)                                                                    \
    X(FcConfigSubstitute)                                                                          \
    X(FcDefaultSubstitute)                                                                         \
    X(FcFontMatch)                                                                                 \
    X(FcPatternCreate)                                                                             \
    X(FcPatternDestroy)                                                                            \
    X(FcPatternAddCharSet)                                                                         \
    X(FcPatternAddBool)                                                                            \
    X(FcPatternGetString)                                                                          \
    X(FcPatternGetCharSet)                                                                         \
    X(FcCharSetCreate)                                                                             \
    X(FcCharSetDestroy)                                                                            \
    X(FcCharSetAddChar)                                                                            \
    X(FcCharSetHasChar)

// The system's fontconfig, loaded at run time: the launcher's Qt does without it, and only a
// text with a character outside the launcher's faces needs it, rarely and late.
struct Fontconfig
{
    void *library = nullptr;
#define ORVALET_FC(name) decltype(&::name) name = nullptr;
    ORVALET_FC_FUNCTIONS(ORVALET_FC)
#undef ORVALET_FC
    FcConfig *config = nullptr;

    Fontconfig()
    {
        library = ::dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return;
        bool all = true;
        auto bind = [&](auto &function, const char *name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(library, name));
            all = all && function;
        };
#define ORVALET_FC(name) bind(name, #name);
        ORVALET_FC_FUNCTIONS(ORVALET_FC)
#undef ORVALET_FC
        if (all)
            config = FcInitLoadConfigAndFonts();
    }

    // The face the system picks for `characters` (its language from the player's locale),
    // when it has at least one of them.
    std::optional<SystemFaces::Face> match(const QList<char32_t> &characters, QList<char32_t> *covered)
    {
        FcPattern *pattern = FcPatternCreate();
        FcCharSet *wanted = FcCharSetCreate();
        for (char32_t c : characters)
            FcCharSetAddChar(wanted, c);
        FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern *found = FcFontMatch(config, pattern, &result);
        FcPatternDestroy(pattern);
        FcCharSetDestroy(wanted);
        if (!found)
            return std::nullopt;
        std::optional<SystemFaces::Face> face;
        FcChar8 *file = nullptr, *family = nullptr;
        FcCharSet *has = nullptr;
        if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch
            && FcPatternGetString(found, FC_FAMILY, 0, &family) == FcResultMatch
            && FcPatternGetCharSet(found, FC_CHARSET, 0, &has) == FcResultMatch) {
            for (char32_t c : characters) {
                if (FcCharSetHasChar(has, c))
                    covered->append(c);
            }
            if (!covered->isEmpty())
                face = SystemFaces::Face{QFile::decodeName(reinterpret_cast<const char *>(file)),
                                         QString::fromUtf8(reinterpret_cast<const char *>(family))};
        }
        FcPatternDestroy(found);
        return face;
    }
};
} // namespace

QList<SystemFaces::Face> SystemFaces::covering(const QList<char32_t> &characters)
{
    static Fontconfig fontconfig; // kept: the faces found stay in use
    QList<Face> faces;
    if (!fontconfig.config)
        return faces;
    QList<char32_t> left = characters;
    // A face per script at most: a few for any text a box shows.
    while (!left.isEmpty() && faces.size() < 8) {
        QList<char32_t> covered;
        const std::optional<Face> face = fontconfig.match(left, &covered);
        if (!face)
            break;
        faces.append(*face);
        left.removeIf([&](char32_t c) { return covered.contains(c); });
    }
    return faces;
}
