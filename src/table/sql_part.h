#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

// A piece of SQL whose values are bound, never spliced: `text` holds a "?" for each value of `params`. `literal` is
// the same statement with each value written as an SQL literal, for the windows that take an item set as one text
// (random views, exports); a value there can end no literal early, since its quotes are doubled.
struct Sql_part {
    QString text;
    QString literal;
    QVariantList params;

    Sql_part() = default;
    explicit Sql_part(const QString& sql) : text(sql), literal(sql) {}

    bool empty() const { return text.isEmpty(); }
    Sql_part& add(const QString& sql);
    Sql_part& add(const Sql_part& other);
    Sql_part& add_value(const QVariant& value);
};

// A value as an SQL literal: text between single quotes with its own quotes doubled, numbers as they are, Null.
QString Sql_value_literal(const QVariant& value);
