#pragma once
// Putting a ticket picture beside a system layout: a chosen file is copied into the layout's
// folder under a free name, the stock ticket (or, without it, one drawn here) likewise.
#include <QString>

// The stock ticket's resource and its number settings.
inline const QString kStockTicket = QStringLiteral(":/vorn/tickets/zod_ticket.png");

// base.suffix when no such file is in the folder, else base_2.suffix, base_3.suffix, ...
QString freeFileName(const QString& folder, const QString& base, const QString& suffix);
// Puts source (empty or kStockTicket: the stock ticket) into folder; the name it has there in
// fileName. False with "Cannot write <path>" or "Cannot copy <source> into <folder>".
bool placeTicketPictureIn(const QString& folder, const QString& source, QString* fileName, QString* error,
                          bool* copied = nullptr);
