/*
 * Gives the shared strings their starting values; the Cyrillic ones are spelled as cp1251 bytes.
 */
#include "ui/appvalues.h"

std::string exeDir;
std::string appTitle = "\xd2\xe0\xf0\xe2\xee";                                        // Тарво
const std::string defaultCaseName = "\xd1\xeb\xf3\xf7\xe0\xe9 \xe1\xe5\xe7 \xe8\xec\xe5\xed\xe8.trv";  // Случай без имени.trv
std::string helpFileName = "Tarvo.hlp";
