#pragma once
// Settings are written off the GUI thread and their outcome comes back as a
// posted event: a test that clicks a setting waits for both before it looks
// at the file or at the boxes.
namespace brindle::test {

void settle_saves();

} // namespace brindle::test
