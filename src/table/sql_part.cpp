/*
 * Builds an SQL statement in two forms side by side, one with question marks and bound values, one
 * with the values written out. Every append adds to both in step, so the n-th parameter belongs to
 * the n-th question mark.
 */
#include "table/sql_part.h"

Sql_part& Sql_part::add(const QString& sql) {
    text += sql;
    literal += sql;
    return *this;
}

Sql_part& Sql_part::add(const Sql_part& other) {
    text += other.text;
    literal += other.literal;
    params += other.params;
    return *this;
}

Sql_part& Sql_part::add_value(const QVariant& value) {
    text += '?';
    literal += Sql_value_literal(value);
    params << value;
    return *this;
}

QString Sql_value_literal(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return QStringLiteral("Null");
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            return QString::number(value.toLongLong());
        case QMetaType::Double:
        case QMetaType::Float:
            // Seventeen significant digits let a double read back as the same value.
            return QString::number(value.toDouble(), 'g', 17);
        default: {
            QString s = value.toString();
            // O'Brien becomes 'O''Brien'.
            s.replace('\'', QStringLiteral("''"));
            return '\'' + s + '\'';
        }
    }
}
