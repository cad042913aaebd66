// Choosing the editor font from the settings and its fallbacks.
#include "windowed/font_choice.h"

#include <QFontDatabase>
#include <QFontInfo>

#include "config/config_value.h"
#include "config/configuration.h"
#include "windowed/cell_painter.h"

namespace tsl {
namespace {

// Face names: at most 49 characters.
constexpr std::size_t kFaceSize = 50;
constexpr std::int32_t kDefaultFontHeight = 12;
constexpr int kLargestPixelSize = 400;
constexpr char kLastFallback[] = "DejaVu Sans Mono";

QFont FixedFont(const QFont& base)
{
    QFont font = base;
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setKerning(false);
    return font;
}

std::int64_t HeightAt(int pixel_size, const void* context)
{
    QFont font = *static_cast<const QFont*>(context);
    font.setPixelSize(pixel_size);
    return LineHeightOf(font);
}

// The face was found: Qt substitutes silently for a face it lacks.
bool HasFace(const QFont& font, const char* face)
{
    return QFontInfo(font).family().compare(QString::fromUtf8(face), Qt::CaseInsensitive) == 0;
}

}  // namespace

int PixelSizeForLineHeight(std::int64_t line_height, LineHeightAt height_at, const void* context)
{
    int best = 1;
    // Line heights grow with the pixel size (never by less than nothing),
    // so the first size past the height ends the search.
    for (int size = 1; size <= kLargestPixelSize; ++size) {
        const std::int64_t height = height_at(size, context);
        if (height > line_height)
            break;
        best = size;
        if (height == line_height)
            break;
    }
    return best;
}

std::int64_t LineHeightOf(const QFont& font) { return CellPainter(font).Cell().height; }

FontChoice ChooseEditorFont(Configuration* config)
{
    FontChoice choice;
    char face[kFaceSize] = {};
    if (config->GetString(nullptr, "FontName", nullptr, face, sizeof face) && face[0]) {
        std::int32_t height = kDefaultFontHeight;
        (void)config->GetNumber(nullptr, "FontHeight", kWidthS32, &height);
        QFont font = FixedFont(QFont(QString::fromUtf8(face)));
        if (HasFace(font, face) && height > 0) {
            font.setPixelSize(PixelSizeForLineHeight(height, HeightAt, &font));
            choice.font = font;
            choice.from_settings = true;
            return choice;
        }
    }
    const QFont system = FixedFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    if (QFontInfo(system).fixedPitch()) {
        choice.font = system;
        return choice;
    }
    choice.font = FixedFont(QFont(QString::fromLatin1(kLastFallback)));
    return choice;
}

bool WriteFontSettings(Configuration* config, const QFont& font, std::int64_t cell_width, std::int64_t line_height)
{
    const QByteArray face = QFontInfo(font).family().toUtf8();
    // A face too long for the setting is not written cut: a cut name could
    // name another font.
    if (face.size() >= static_cast<qsizetype>(kFaceSize))
        return false;
    bool ok = config->SetNumber(nullptr, "FontWidth", kWidthS32, static_cast<std::uint64_t>(cell_width));
    ok = config->SetNumber(nullptr, "FontHeight", kWidthS32, static_cast<std::uint64_t>(line_height)) && ok;
    // The window shows bytes as Windows-1252, the ANSI character set.
    ok = config->SetNumber(nullptr, "FontCharSet", kWidthS32, 0) && ok;
    ok = config->SetNumber(nullptr, "FontType", kWidthS32, 1) && ok;
    ok = config->SetString(nullptr, "FontName", nullptr, face.constData()) && ok;
    return ok;
}

}  // namespace tsl
