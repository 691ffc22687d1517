/*
 * Implements the command-line inspection: each path is checked to exist, a file is printed at
 * once, and a folder is searched recursively for JPEGs whose paths are sorted naturally before
 * printing. Each printed line comes from inspectImage, formatted in a fixed column order.
 */
#include "order/InspectCommand.h"

#include "order/ImageFacts.h"
#include "order/PhotoIntake.h"

#include <QFileInfo>

#include <atomic>
#include <cstring>

using namespace Qt::StringLiterals;

namespace InspectCommand {

bool requested(int argc, char **argv)
{
    // Only the first argument is checked, so the option must come directly after the program name.
    return argc > 1 && std::strcmp(argv[1], Option) == 0;
}

QString line(const QString &path)
{
    const ImageFacts facts = inspectImage(path);
    return QStringList{path,
                       numberText(facts.pixelWidth),
                       numberText(facts.pixelHeight),
                       numberText(facts.dpi),
                       facts.colourKind,
                       QString::number(facts.progressiveCount),
                       facts.resolutionText()}
        .join(u'\t');
}

int run(const QStringList &paths, std::FILE *out, std::FILE *err)
{
    int status = 0;
    // The stop flag for findFiles is never raised, so a folder search always runs to its end.
    const std::atomic<bool> never{false};
    const auto print = [&](const QString &path) {
        const QByteArray text = (line(path) + u'\n').toUtf8();
        std::fwrite(text.constData(), 1, size_t(text.size()), out);
    };
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (!info.exists()) {
            const QByteArray text = (u"no such file or folder: "_s + path + u'\n').toUtf8();
            std::fwrite(text.constData(), 1, size_t(text.size()), err);
            // The status stays 2 once any path is missing; the loop still goes on to the remaining
            // paths.
            status = 2;
            continue;
        }
        // A plain file is printed without checking its name against the JPEG patterns.
        if (!info.isDir()) {
            print(path);
            continue;
        }
        PhotoIntake::FoundFiles found =
            PhotoIntake::findFiles(path, PhotoIntake::JpegPatterns, true, never);
        // The found paths are wrapped as PhotoFile entries only so that sortNatural can order
        // them.
        QList<PhotoFile> files;
        for (const QString &p : std::as_const(found.paths)) {
            PhotoFile f;
            f.fullPath = p;
            files << f;
        }
        PhotoIntake::sortNatural(files);
        for (const PhotoFile &f : std::as_const(files))
            print(f.fullPath);
    }
    // Only `out` is flushed; error messages go straight to `err`.
    std::fflush(out);
    return status;
}

} // namespace InspectCommand
