// The program's own icon, for every window of the run.
#pragma once

#include <QIcon>

// The icon drawn from the program's resources (the same picture as the
// desktop menu's icon).
QIcon tarvoIcon();

// Makes it the application's window icon: the top-level windows and the
// cross workspace's child windows show it instead of the toolkit's logo.
void installTarvoIcon();
