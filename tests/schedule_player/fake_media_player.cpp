// The fake lives in its header; this file gives its moc output a home.
#include "fake_media_player.h"

#include "moc_fake_media_player.cpp"
