#pragma once
// Whether the program's encryption is present: the cloud's key box and the
// notepad's note lock both ask before they derive a key or decrypt. Settled
// when the program starts; tests switch it off to run the absent paths.
namespace brindle::cloud {

bool HAS_CRYPTO();
void override_crypto_for_test(bool present);

} // namespace brindle::cloud
