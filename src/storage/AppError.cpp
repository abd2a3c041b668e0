/*
 * Builds an error whose stored UTF-8 copy backs what().
 */
#include "storage/AppError.h"

// m_utf8 reads m_description, so it must stay declared after it.
AppError::AppError(int number, QString description)
    : m_number(number), m_description(std::move(description)), m_utf8(m_description.toUtf8())
{
}
