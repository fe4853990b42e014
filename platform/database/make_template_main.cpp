// keldrin_make_template SCHEMA.sql TARGET: builds a template database file from
// a schema script (run by the build for sr.dll and Log.mdb).

#include "platform/database/DatabaseError.h"
#include "platform/database/TemplateBuilder.h"

#include <QFile>
#include <QString>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SCHEMA.sql TARGET\n", argv[0]);
        return 2;
    }
    const QString schemaPath = QFile::decodeName(argv[1]);
    const QString targetPath = QFile::decodeName(argv[2]);
    QFile schema(schemaPath);
    if (!schema.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s: %s\n", argv[1], qPrintable(schema.errorString()));
        return 1;
    }
    try {
        keldrin::buildTemplate(QString::fromUtf8(schema.readAll()), targetPath);
    } catch (const keldrin::DatabaseError& error) {
        std::fprintf(stderr, "cannot build %s from %s: %s\n", argv[2], argv[1], error.what());
        return 1;
    }
    return 0;
}
