#pragma once
// Asks the sound server (PulseAudio, or PipeWire through its PulseAudio
// service) whether it runs and offers at least one output, with a private
// connection that is closed again. Never starts a server; answers within
// about two seconds even from a server that hangs. Any thread.
namespace brindle {

bool audio_server_has_output();

} // namespace brindle
