// The sound player, a module of its own: the program opens it at its first
// sound, so the sound library and the audio system it brings are not loaded
// at every start. dialogs::playSound finds it beside the executable.
#include <QCoreApplication>
#include <QSoundEffect>
#include <QUrl>

// Plays a WAV file (an absolute path) and returns at once; the sound goes on
// while the program works. A new sound replaces one still playing.
extern "C" Q_DECL_EXPORT void tarvoPlaySound(const QString& absolutePath) {
  static QSoundEffect* effect = new QSoundEffect(QCoreApplication::instance());
  effect->stop();
  effect->setSource(QUrl::fromLocalFile(absolutePath));
  effect->play();
}
