#pragma once
// Whether the program's encryption is present: the cloud's key box and the
// notepad's note lock both ask before they derive a key or decrypt. Settled
// when the program starts; it can be switched off to run the absent paths.
namespace brindle::cloud {

bool has_crypto();
void set_crypto_presence(bool present);

} // namespace brindle::cloud
