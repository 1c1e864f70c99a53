// What each of the ImageNet-1k classes is called in a file name, in the classifier's output order:
// the word a person would use, not the zoologist's (118 dog breeds are all "dog"). The
// comment after each is the class's own ImageNet name.
#include "content/imagenet_words.h"

namespace vorl::content {

const char imagenet_words[imagenet_classes][imagenet_word_room]{
    "fish",  // 0 tench, Tinca tinca
    "fish",  // 1 goldfish, Carassius auratus
    "shark",  // 2 great white shark, white shark, man-eater, man-eating sha...
    "shark",  // 3 tiger shark, Galeocerdo cuvieri
    "shark",  // 4 hammerhead, hammerhead shark
    "ray",  // 5 electric ray, crampfish, numbfish, torpedo
    "ray",  // 6 stingray
    "rooster",  // 7 cock
    "hen",  // 8 hen
    "ostrich",  // 9 ostrich, Struthio camelus
    "bird",  // 10 brambling, Fringilla montifringilla
    "bird",  // 11 goldfinch, Carduelis carduelis
    "bird",  // 12 house finch, linnet, Carpodacus mexicanus
    "bird",  // 13 junco, snowbird
    "bird",  // 14 indigo bunting, indigo finch, indigo bird, Passerina cyanea
    "bird",  // 15 robin, American robin, Turdus migratorius
    "bird",  // 16 bulbul
    "bird",  // 17 jay
    "bird",  // 18 magpie
    "bird",  // 19 chickadee
    "bird",  // 20 water ouzel, dipper
    "bird",  // 21 kite
    "bird",  // 22 bald eagle, American eagle, Haliaeetus leucocephalus
    "bird",  // 23 vulture
    "bird",  // 24 great grey owl, great gray owl, Strix nebulosa
    "salamander",  // 25 European fire salamander, Salamandra salamandra
    "salamander",  // 26 common newt, Triturus vulgaris
    "salamander",  // 27 eft
    "salamander",  // 28 spotted salamander, Ambystoma maculatum
    "frog",  // 29 axolotl, mud puppy, Ambystoma mexicanum
    "frog",  // 30 bullfrog, Rana catesbeiana
    "frog",  // 31 tree frog, tree-frog
    "frog",  // 32 tailed frog, bell toad, ribbed toad, tailed toad, Ascaphu...
    "turtle",  // 33 loggerhead, loggerhead turtle, Caretta caretta
    "turtle",  // 34 leatherback turtle, leatherback, leathery turtle, Dermoch...
    "turtle",  // 35 mud turtle
    "turtle",  // 36 terrapin
    "turtle",  // 37 box turtle, box tortoise
    "lizard",  // 38 banded gecko
    "iguana",  // 39 common iguana, iguana, Iguana iguana
    "iguana",  // 40 American chameleon, anole, Anolis carolinensis
    "lizard",  // 41 whiptail, whiptail lizard
    "lizard",  // 42 agama
    "lizard",  // 43 frilled lizard, Chlamydosaurus kingi
    "lizard",  // 44 alligator lizard
    "lizard",  // 45 Gila monster, Heloderma suspectum
    "lizard",  // 46 green lizard, Lacerta viridis
    "lizard",  // 47 African chameleon, Chamaeleo chamaeleon
    "lizard",  // 48 Komodo dragon, Komodo lizard, dragon lizard, giant lizard...
    "crocodile",  // 49 African crocodile, Nile crocodile, Crocodylus niloticus
    "crocodile",  // 50 American alligator, Alligator mississipiensis
    "triceratops",  // 51 triceratops
    "snake",  // 52 thunder snake, worm snake, Carphophis amoenus
    "snake",  // 53 ringneck snake, ring-necked snake, ring snake
    "snake",  // 54 hognose snake, puff adder, sand viper
    "snake",  // 55 green snake, grass snake
    "snake",  // 56 king snake, kingsnake
    "snake",  // 57 garter snake, grass snake
    "snake",  // 58 water snake
    "snake",  // 59 vine snake
    "snake",  // 60 night snake, Hypsiglena torquata
    "snake",  // 61 boa constrictor, Constrictor constrictor
    "snake",  // 62 rock python, rock snake, Python sebae
    "snake",  // 63 Indian cobra, Naja naja
    "snake",  // 64 green mamba
    "snake",  // 65 sea snake
    "snake",  // 66 horned viper, cerastes, sand viper, horned asp, Cerastes ...
    "snake",  // 67 diamondback, diamondback rattlesnake, Crotalus adamanteus
    "snake",  // 68 sidewinder, horned rattlesnake, Crotalus cerastes
    "trilobite",  // 69 trilobite
    "spider",  // 70 harvestman, daddy longlegs, Phalangium opilio
    "scorpion",  // 71 scorpion
    "spider",  // 72 black and gold garden spider, Argiope aurantia
    "spider",  // 73 barn spider, Araneus cavaticus
    "spider",  // 74 garden spider, Aranea diademata
    "spider",  // 75 black widow, Latrodectus mactans
    "spider",  // 76 tarantula
    "spider",  // 77 wolf spider, hunting spider
    "tick",  // 78 tick
    "centipede",  // 79 centipede
    "bird",  // 80 black grouse
    "bird",  // 81 ptarmigan
    "bird",  // 82 ruffed grouse, partridge, Bonasa umbellus
    "bird",  // 83 prairie chicken, prairie grouse, prairie fowl
    "bird",  // 84 peacock
    "bird",  // 85 quail
    "bird",  // 86 partridge
    "bird",  // 87 African grey, African gray, Psittacus erithacus
    "bird",  // 88 macaw
    "bird",  // 89 sulphur-crested cockatoo, Kakatoe galerita, Cacatua galer...
    "bird",  // 90 lorikeet
    "bird",  // 91 coucal
    "bird",  // 92 bee eater
    "bird",  // 93 hornbill
    "bird",  // 94 hummingbird
    "bird",  // 95 jacamar
    "bird",  // 96 toucan
    "bird",  // 97 drake
    "bird",  // 98 red-breasted merganser, Mergus serrator
    "goose",  // 99 goose
    "swan",  // 100 black swan, Cygnus atratus
    "elephant",  // 101 tusker
    "echidna",  // 102 echidna, spiny anteater, anteater
    "platypus",  // 103 platypus, duckbill, duckbilled platypus, duck-billed plat...
    "kangaroo",  // 104 wallaby, brush kangaroo
    "koala",  // 105 koala, koala bear, kangaroo bear, native bear, Phascolarc...
    "wombat",  // 106 wombat
    "jellyfish",  // 107 jellyfish
    "sea anemone",  // 108 sea anemone, anemone
    "coral",  // 109 brain coral
    "flatworm",  // 110 flatworm, platyhelminth
    "nematode",  // 111 nematode, nematode worm, roundworm
    "conch",  // 112 conch
    "snail",  // 113 snail
    "slug",  // 114 slug
    "sea slug",  // 115 sea slug, nudibranch
    "chiton",  // 116 chiton, coat-of-mail shell, sea cradle, polyplacophore
    "chambered nautilus",  // 117 chambered nautilus, pearly nautilus, nautilus
    "crab",  // 118 Dungeness crab, Cancer magister
    "crab",  // 119 rock crab, Cancer irroratus
    "crab",  // 120 fiddler crab
    "crab",  // 121 king crab, Alaska crab, Alaskan king crab, Alaska king cr...
    "lobster",  // 122 American lobster, Northern lobster, Maine lobster, Homaru...
    "lobster",  // 123 spiny lobster, langouste, rock lobster, crawfish, crayfis...
    "crayfish",  // 124 crayfish, crawfish, crawdad, crawdaddy
    "crab",  // 125 hermit crab
    "isopod",  // 126 isopod
    "bird",  // 127 white stork, Ciconia ciconia
    "bird",  // 128 black stork, Ciconia nigra
    "bird",  // 129 spoonbill
    "flamingo",  // 130 flamingo
    "bird",  // 131 little blue heron, Egretta caerulea
    "bird",  // 132 American egret, great white heron, Egretta albus
    "bird",  // 133 bittern
    "bird",  // 134 crane
    "bird",  // 135 limpkin, Aramus pictus
    "bird",  // 136 European gallinule, Porphyrio porphyrio
    "bird",  // 137 American coot, marsh hen, mud hen, water hen, Fulica amer...
    "bird",  // 138 bustard
    "bird",  // 139 ruddy turnstone, Arenaria interpres
    "bird",  // 140 red-backed sandpiper, dunlin, Erolia alpina
    "bird",  // 141 redshank, Tringa totanus
    "bird",  // 142 dowitcher
    "bird",  // 143 oystercatcher, oyster catcher
    "pelican",  // 144 pelican
    "penguin",  // 145 king penguin, Aptenodytes patagonica
    "bird",  // 146 albatross, mollymawk
    "whale",  // 147 grey whale, gray whale, devilfish, Eschrichtius gibbosus,...
    "whale",  // 148 killer whale, killer, orca, grampus, sea wolf, Orcinus orca
    "dugong",  // 149 dugong, Dugong dugon
    "sea lion",  // 150 sea lion
    "dog",  // 151 Chihuahua
    "dog",  // 152 Japanese spaniel
    "dog",  // 153 Maltese dog, Maltese terrier, Maltese
    "dog",  // 154 Pekinese, Pekingese, Peke
    "dog",  // 155 Shih-Tzu
    "dog",  // 156 Blenheim spaniel
    "dog",  // 157 papillon
    "dog",  // 158 toy terrier
    "dog",  // 159 Rhodesian ridgeback
    "dog",  // 160 Afghan hound, Afghan
    "dog",  // 161 basset, basset hound
    "dog",  // 162 beagle
    "dog",  // 163 bloodhound, sleuthhound
    "dog",  // 164 bluetick
    "dog",  // 165 black-and-tan coonhound
    "dog",  // 166 Walker hound, Walker foxhound
    "dog",  // 167 English foxhound
    "dog",  // 168 redbone
    "dog",  // 169 borzoi, Russian wolfhound
    "dog",  // 170 Irish wolfhound
    "dog",  // 171 Italian greyhound
    "dog",  // 172 whippet
    "dog",  // 173 Ibizan hound, Ibizan Podenco
    "dog",  // 174 Norwegian elkhound, elkhound
    "dog",  // 175 otterhound, otter hound
    "dog",  // 176 Saluki, gazelle hound
    "dog",  // 177 Scottish deerhound, deerhound
    "dog",  // 178 Weimaraner
    "dog",  // 179 Staffordshire bullterrier, Staffordshire bull terrier
    "dog",  // 180 American Staffordshire terrier, Staffordshire terrier, Am...
    "dog",  // 181 Bedlington terrier
    "dog",  // 182 Border terrier
    "dog",  // 183 Kerry blue terrier
    "dog",  // 184 Irish terrier
    "dog",  // 185 Norfolk terrier
    "dog",  // 186 Norwich terrier
    "dog",  // 187 Yorkshire terrier
    "dog",  // 188 wire-haired fox terrier
    "dog",  // 189 Lakeland terrier
    "dog",  // 190 Sealyham terrier, Sealyham
    "dog",  // 191 Airedale, Airedale terrier
    "dog",  // 192 cairn, cairn terrier
    "dog",  // 193 Australian terrier
    "dog",  // 194 Dandie Dinmont, Dandie Dinmont terrier
    "dog",  // 195 Boston bull, Boston terrier
    "dog",  // 196 miniature schnauzer
    "dog",  // 197 giant schnauzer
    "dog",  // 198 standard schnauzer
    "dog",  // 199 Scotch terrier, Scottish terrier, Scottie
    "dog",  // 200 Tibetan terrier, chrysanthemum dog
    "dog",  // 201 silky terrier, Sydney silky
    "dog",  // 202 soft-coated wheaten terrier
    "dog",  // 203 West Highland white terrier
    "dog",  // 204 Lhasa, Lhasa apso
    "dog",  // 205 flat-coated retriever
    "dog",  // 206 curly-coated retriever
    "dog",  // 207 golden retriever
    "dog",  // 208 Labrador retriever
    "dog",  // 209 Chesapeake Bay retriever
    "dog",  // 210 German short-haired pointer
    "dog",  // 211 vizsla, Hungarian pointer
    "dog",  // 212 English setter
    "dog",  // 213 Irish setter, red setter
    "dog",  // 214 Gordon setter
    "dog",  // 215 Brittany spaniel
    "dog",  // 216 clumber, clumber spaniel
    "dog",  // 217 English springer, English springer spaniel
    "dog",  // 218 Welsh springer spaniel
    "dog",  // 219 cocker spaniel, English cocker spaniel, cocker
    "dog",  // 220 Sussex spaniel
    "dog",  // 221 Irish water spaniel
    "dog",  // 222 kuvasz
    "dog",  // 223 schipperke
    "dog",  // 224 groenendael
    "dog",  // 225 malinois
    "dog",  // 226 briard
    "dog",  // 227 kelpie
    "dog",  // 228 komondor
    "dog",  // 229 Old English sheepdog, bobtail
    "dog",  // 230 Shetland sheepdog, Shetland sheep dog, Shetland
    "dog",  // 231 collie
    "dog",  // 232 Border collie
    "dog",  // 233 Bouvier des Flandres, Bouviers des Flandres
    "dog",  // 234 Rottweiler
    "dog",  // 235 German shepherd, German shepherd dog, German police dog, ...
    "dog",  // 236 Doberman, Doberman pinscher
    "dog",  // 237 miniature pinscher
    "dog",  // 238 Greater Swiss Mountain dog
    "dog",  // 239 Bernese mountain dog
    "dog",  // 240 Appenzeller
    "dog",  // 241 EntleBucher
    "dog",  // 242 boxer
    "dog",  // 243 bull mastiff
    "dog",  // 244 Tibetan mastiff
    "dog",  // 245 French bulldog
    "dog",  // 246 Great Dane
    "dog",  // 247 Saint Bernard, St Bernard
    "dog",  // 248 Eskimo dog, husky
    "dog",  // 249 malamute, malemute, Alaskan malamute
    "dog",  // 250 Siberian husky
    "dog",  // 251 dalmatian, coach dog, carriage dog
    "dog",  // 252 affenpinscher, monkey pinscher, monkey dog
    "dog",  // 253 basenji
    "dog",  // 254 pug, pug-dog
    "dog",  // 255 Leonberg
    "dog",  // 256 Newfoundland, Newfoundland dog
    "dog",  // 257 Great Pyrenees
    "dog",  // 258 Samoyed, Samoyede
    "dog",  // 259 Pomeranian
    "dog",  // 260 chow, chow chow
    "dog",  // 261 keeshond
    "dog",  // 262 Brabancon griffon
    "dog",  // 263 Pembroke, Pembroke Welsh corgi
    "dog",  // 264 Cardigan, Cardigan Welsh corgi
    "dog",  // 265 toy poodle
    "dog",  // 266 miniature poodle
    "dog",  // 267 standard poodle
    "dog",  // 268 Mexican hairless
    "wolf",  // 269 timber wolf, grey wolf, gray wolf, Canis lupus
    "wolf",  // 270 white wolf, Arctic wolf, Canis lupus tundrarum
    "wolf",  // 271 red wolf, maned wolf, Canis rufus, Canis niger
    "coyote",  // 272 coyote, prairie wolf, brush wolf, Canis latrans
    "dog",  // 273 dingo, warrigal, warragal, Canis dingo
    "dog",  // 274 dhole, Cuon alpinus
    "dog",  // 275 African hunting dog, hyena dog, Cape hunting dog, Lycaon ...
    "hyena",  // 276 hyena, hyaena
    "fox",  // 277 red fox, Vulpes vulpes
    "fox",  // 278 kit fox, Vulpes macrotis
    "fox",  // 279 Arctic fox, white fox, Alopex lagopus
    "fox",  // 280 grey fox, gray fox, Urocyon cinereoargenteus
    "cat",  // 281 tabby, tabby cat
    "cat",  // 282 tiger cat
    "cat",  // 283 Persian cat
    "cat",  // 284 Siamese cat, Siamese
    "cat",  // 285 Egyptian cat
    "cougar",  // 286 cougar, puma, catamount, mountain lion, painter, panther,...
    "lynx",  // 287 lynx, catamount
    "leopard",  // 288 leopard, Panthera pardus
    "leopard",  // 289 snow leopard, ounce, Panthera uncia
    "jaguar",  // 290 jaguar, panther, Panthera onca, Felis onca
    "lion",  // 291 lion, king of beasts, Panthera leo
    "tiger",  // 292 tiger, Panthera tigris
    "cheetah",  // 293 cheetah, chetah, Acinonyx jubatus
    "bear",  // 294 brown bear, bruin, Ursus arctos
    "bear",  // 295 American black bear, black bear, Ursus americanus, Euarct...
    "bear",  // 296 ice bear, polar bear, Ursus Maritimus, Thalarctos maritimus
    "bear",  // 297 sloth bear, Melursus ursinus, Ursus ursinus
    "mongoose",  // 298 mongoose
    "meerkat",  // 299 meerkat, mierkat
    "beetle",  // 300 tiger beetle
    "ladybird",  // 301 ladybug, ladybeetle, lady beetle, ladybird, ladybird beetle
    "beetle",  // 302 ground beetle, carabid beetle
    "beetle",  // 303 long-horned beetle, longicorn, longicorn beetle
    "beetle",  // 304 leaf beetle, chrysomelid
    "beetle",  // 305 dung beetle
    "beetle",  // 306 rhinoceros beetle
    "beetle",  // 307 weevil
    "fly",  // 308 fly
    "bee",  // 309 bee
    "ant",  // 310 ant, emmet, pismire
    "grasshopper",  // 311 grasshopper, hopper
    "cricket",  // 312 cricket
    "stick insect",  // 313 walking stick, walkingstick, stick insect
    "cockroach",  // 314 cockroach, roach
    "mantis",  // 315 mantis, mantid
    "cicada",  // 316 cicada, cicala
    "leafhopper",  // 317 leafhopper
    "lacewing",  // 318 lacewing, lacewing fly
    "dragonfly",  // 319 dragonfly, darning needle, devil's darning needle, sewing...
    "dragonfly",  // 320 damselfly
    "butterfly",  // 321 admiral
    "butterfly",  // 322 ringlet, ringlet butterfly
    "butterfly",  // 323 monarch, monarch butterfly, milkweed butterfly, Danaus pl...
    "butterfly",  // 324 cabbage butterfly
    "butterfly",  // 325 sulphur butterfly, sulfur butterfly
    "butterfly",  // 326 lycaenid, lycaenid butterfly
    "starfish",  // 327 starfish, sea star
    "sea urchin",  // 328 sea urchin
    "sea cucumber",  // 329 sea cucumber, holothurian
    "rabbit",  // 330 wood rabbit, cottontail, cottontail rabbit
    "rabbit",  // 331 hare
    "rabbit",  // 332 Angora, Angora rabbit
    "hamster",  // 333 hamster
    "porcupine",  // 334 porcupine, hedgehog
    "squirrel",  // 335 fox squirrel, eastern fox squirrel, Sciurus niger
    "marmot",  // 336 marmot
    "beaver",  // 337 beaver
    "guinea pig",  // 338 guinea pig, Cavia cobaya
    "horse",  // 339 sorrel
    "zebra",  // 340 zebra
    "pig",  // 341 hog, pig, grunter, squealer, Sus scrofa
    "boar",  // 342 wild boar, boar, Sus scrofa
    "warthog",  // 343 warthog
    "hippopotamus",  // 344 hippopotamus, hippo, river horse, Hippopotamus amphibius
    "cow",  // 345 ox
    "buffalo",  // 346 water buffalo, water ox, Asiatic buffalo, Bubalus bubalis
    "bison",  // 347 bison
    "sheep",  // 348 ram, tup
    "sheep",  // 349 bighorn, bighorn sheep, cimarron, Rocky Mountain bighorn,...
    "ibex",  // 350 ibex, Capra ibex
    "antelope",  // 351 hartebeest
    "impala",  // 352 impala, Aepyceros melampus
    "gazelle",  // 353 gazelle
    "camel",  // 354 Arabian camel, dromedary, Camelus dromedarius
    "llama",  // 355 llama
    "weasel",  // 356 weasel
    "mink",  // 357 mink
    "polecat",  // 358 polecat, fitch, foulmart, foumart, Mustela putorius
    "black-footed ferret",  // 359 black-footed ferret, ferret, Mustela nigripes
    "otter",  // 360 otter
    "skunk",  // 361 skunk, polecat, wood pussy
    "badger",  // 362 badger
    "armadillo",  // 363 armadillo
    "three-toed sloth",  // 364 three-toed sloth, ai, Bradypus tridactylus
    "orangutan",  // 365 orangutan, orang, orangutang, Pongo pygmaeus
    "gorilla",  // 366 gorilla, Gorilla gorilla
    "chimpanzee",  // 367 chimpanzee, chimp, Pan troglodytes
    "gibbon",  // 368 gibbon, Hylobates lar
    "monkey",  // 369 siamang, Hylobates syndactylus, Symphalangus syndactylus
    "monkey",  // 370 guenon, guenon monkey
    "monkey",  // 371 patas, hussar monkey, Erythrocebus patas
    "baboon",  // 372 baboon
    "monkey",  // 373 macaque
    "monkey",  // 374 langur
    "monkey",  // 375 colobus, colobus monkey
    "monkey",  // 376 proboscis monkey, Nasalis larvatus
    "monkey",  // 377 marmoset
    "monkey",  // 378 capuchin, ringtail, Cebus capucinus
    "monkey",  // 379 howler monkey, howler
    "monkey",  // 380 titi, titi monkey
    "monkey",  // 381 spider monkey, Ateles geoffroyi
    "monkey",  // 382 squirrel monkey, Saimiri sciureus
    "lemur",  // 383 Madagascar cat, ring-tailed lemur, Lemur catta
    "lemur",  // 384 indri, indris, Indri indri, Indri brevicaudatus
    "elephant",  // 385 Indian elephant, Elephas maximus
    "elephant",  // 386 African elephant, Loxodonta africana
    "red panda",  // 387 lesser panda, red panda, panda, bear cat, cat bear, Ailur...
    "panda",  // 388 giant panda, panda, panda bear, coon bear, Ailuropoda mel...
    "fish",  // 389 barracouta, snoek
    "eel",  // 390 eel
    "salmon",  // 391 coho, cohoe, coho salmon, blue jack, silver salmon, Oncor...
    "fish",  // 392 rock beauty, Holocanthus tricolor
    "fish",  // 393 anemone fish
    "fish",  // 394 sturgeon
    "fish",  // 395 gar, garfish, garpike, billfish, Lepisosteus osseus
    "fish",  // 396 lionfish
    "fish",  // 397 puffer, pufferfish, blowfish, globefish
    "abacus",  // 398 abacus
    "abaya",  // 399 abaya
    "gown",  // 400 academic gown, academic robe, judge's robe
    "accordion",  // 401 accordion, piano accordion, squeeze box
    "acoustic guitar",  // 402 acoustic guitar
    "aircraft carrier",  // 403 aircraft carrier, carrier, flattop, attack aircraft carrier
    "airplane",  // 404 airliner
    "airship",  // 405 airship, dirigible
    "altar",  // 406 altar
    "ambulance",  // 407 ambulance
    "amphibious vehicle",  // 408 amphibian, amphibious vehicle
    "clock",  // 409 analog clock
    "beehive",  // 410 apiary, bee house
    "apron",  // 411 apron
    "bin",  // 412 ashcan, trash can, garbage can, wastebin, ash bin, ash-bi...
    "rifle",  // 413 assault rifle, assault gun
    "backpack",  // 414 backpack, back pack, knapsack, packsack, rucksack, havers...
    "bakery",  // 415 bakery, bakeshop, bakehouse
    "balance beam",  // 416 balance beam, beam
    "balloon",  // 417 balloon
    "ballpoint",  // 418 ballpoint, ballpoint pen, ballpen, Biro
    "plaster",  // 419 Band Aid
    "banjo",  // 420 banjo
    "bannister",  // 421 bannister, banister, balustrade, balusters, handrail
    "barbell",  // 422 barbell
    "barber chair",  // 423 barber chair
    "barber",  // 424 barbershop
    "barn",  // 425 barn
    "barometer",  // 426 barometer
    "barrel",  // 427 barrel, cask
    "wheelbarrow",  // 428 barrow, garden cart, lawn cart, wheelbarrow
    "baseball",  // 429 baseball
    "basketball",  // 430 basketball
    "bassinet",  // 431 bassinet
    "bassoon",  // 432 bassoon
    "bathing cap",  // 433 bathing cap, swimming cap
    "bath towel",  // 434 bath towel
    "bathtub",  // 435 bathtub, bathing tub, bath, tub
    "car",  // 436 beach wagon, station wagon, wagon, estate car, beach wagg...
    "lighthouse",  // 437 beacon, lighthouse, beacon light, pharos
    "beaker",  // 438 beaker
    "bearskin",  // 439 bearskin, busby, shako
    "bottle",  // 440 beer bottle
    "beer",  // 441 beer glass
    "church",  // 442 bell cote, bell cot
    "bib",  // 443 bib
    "tandem",  // 444 bicycle-built-for-two, tandem bicycle, tandem
    "bikini",  // 445 bikini, two-piece
    "binder",  // 446 binder, ring-binder
    "binoculars",  // 447 binoculars, field glasses, opera glasses
    "birdhouse",  // 448 birdhouse
    "boathouse",  // 449 boathouse
    "bobsled",  // 450 bobsled, bobsleigh, bob
    "bolo tie",  // 451 bolo tie, bolo, bola tie, bola
    "bonnet",  // 452 bonnet, poke bonnet
    "bookcase",  // 453 bookcase
    "bookshop",  // 454 bookshop, bookstore, bookstall
    "bottlecap",  // 455 bottlecap
    "bow",  // 456 bow
    "bow tie",  // 457 bow tie, bow-tie, bowtie
    "plaque",  // 458 brass, memorial tablet, plaque
    "brassiere",  // 459 brassiere, bra, bandeau
    "breakwater",  // 460 breakwater, groin, groyne, mole, bulwark, seawall, jetty
    "breastplate",  // 461 breastplate, aegis, egis
    "broom",  // 462 broom
    "bucket",  // 463 bucket, pail
    "buckle",  // 464 buckle
    "bulletproof vest",  // 465 bulletproof vest
    "train",  // 466 bullet train, bullet
    "butcher",  // 467 butcher shop, meat market
    "taxi",  // 468 cab, hack, taxi, taxicab
    "cauldron",  // 469 caldron, cauldron
    "candle",  // 470 candle, taper, wax light
    "cannon",  // 471 cannon
    "canoe",  // 472 canoe
    "can opener",  // 473 can opener, tin opener
    "cardigan",  // 474 cardigan
    "mirror",  // 475 car mirror
    "carousel",  // 476 carousel, carrousel, merry-go-round, roundabout, whirligig
    "tool kit",  // 477 carpenter's kit, tool kit
    "carton",  // 478 carton
    "wheel",  // 479 car wheel
    "cash machine",  // 480 cash machine, cash dispenser, automated teller machine, a...
    "cassette",  // 481 cassette
    "cassette player",  // 482 cassette player
    "castle",  // 483 castle
    "catamaran",  // 484 catamaran
    "cd player",  // 485 CD player
    "cello",  // 486 cello, violoncello
    "phone",  // 487 cellular telephone, cellular phone, cellphone, cell, mobi...
    "chain",  // 488 chain
    "fence",  // 489 chainlink fence
    "chain mail",  // 490 chain mail, ring mail, mail, chain armor, chain armour, r...
    "chain saw",  // 491 chain saw, chainsaw
    "chest",  // 492 chest
    "chest of drawers",  // 493 chiffonier, commode
    "chime",  // 494 chime, bell, gong
    "cabinet",  // 495 china cabinet, china closet
    "christmas stocking",  // 496 Christmas stocking
    "church",  // 497 church, church building
    "cinema",  // 498 cinema, movie theater, movie theatre, movie house, pictur...
    "cleaver",  // 499 cleaver, meat cleaver, chopper
    "cliff dwelling",  // 500 cliff dwelling
    "cloak",  // 501 cloak
    "clog",  // 502 clog, geta, patten, sabot
    "cocktail shaker",  // 503 cocktail shaker
    "mug",  // 504 coffee mug
    "coffee pot",  // 505 coffeepot
    "coil",  // 506 coil, spiral, volute, whorl, helix
    "combination lock",  // 507 combination lock
    "keyboard",  // 508 computer keyboard, keypad
    "sweet shop",  // 509 confectionery, confectionary, candy store
    "ship",  // 510 container ship, containership, container vessel
    "car",  // 511 convertible
    "corkscrew",  // 512 corkscrew, bottle screw
    "cornet",  // 513 cornet, horn, trumpet, trump
    "boot",  // 514 cowboy boot
    "cowboy hat",  // 515 cowboy hat, ten-gallon hat
    "cradle",  // 516 cradle
    "crane",  // 517 crane
    "helmet",  // 518 crash helmet
    "crate",  // 519 crate
    "crib",  // 520 crib, cot
    "slow cooker",  // 521 Crock Pot
    "croquet ball",  // 522 croquet ball
    "crutch",  // 523 crutch
    "cuirass",  // 524 cuirass
    "dam",  // 525 dam, dike, dyke
    "desk",  // 526 desk
    "computer",  // 527 desktop computer
    "phone",  // 528 dial telephone, dial phone
    "diaper",  // 529 diaper, nappy, napkin
    "clock",  // 530 digital clock
    "watch",  // 531 digital watch
    "table",  // 532 dining table, board
    "dishrag",  // 533 dishrag, dishcloth
    "dishwasher",  // 534 dishwasher, dish washer, dishwashing machine
    "disk brake",  // 535 disk brake, disc brake
    "dock",  // 536 dock, dockage, docking facility
    "dogsled",  // 537 dogsled, dog sled, dog sleigh
    "dome",  // 538 dome
    "doormat",  // 539 doormat, welcome mat
    "drilling platform",  // 540 drilling platform, offshore rig
    "drum",  // 541 drum, membranophone, tympan
    "drumstick",  // 542 drumstick
    "dumbbell",  // 543 dumbbell
    "casserole",  // 544 Dutch oven
    "electric fan",  // 545 electric fan, blower
    "electric guitar",  // 546 electric guitar
    "train",  // 547 electric locomotive
    "entertainment center",  // 548 entertainment center
    "envelope",  // 549 envelope
    "coffee machine",  // 550 espresso maker
    "face powder",  // 551 face powder
    "feather boa",  // 552 feather boa, boa
    "filing cabinet",  // 553 file, file cabinet, filing cabinet
    "fireboat",  // 554 fireboat
    "fire engine",  // 555 fire engine, fire truck
    "fire screen",  // 556 fire screen, fireguard
    "flagpole",  // 557 flagpole, flagstaff
    "flute",  // 558 flute, transverse flute
    "chair",  // 559 folding chair
    "football helmet",  // 560 football helmet
    "forklift",  // 561 forklift
    "fountain",  // 562 fountain
    "fountain pen",  // 563 fountain pen
    "bed",  // 564 four-poster
    "train",  // 565 freight car
    "french horn",  // 566 French horn, horn
    "frying pan",  // 567 frying pan, frypan, skillet
    "fur coat",  // 568 fur coat
    "truck",  // 569 garbage truck, dustcart
    "gasmask",  // 570 gasmask, respirator, gas helmet
    "petrol pump",  // 571 gas pump, gasoline pump, petrol pump, island dispenser
    "goblet",  // 572 goblet
    "go-kart",  // 573 go-kart
    "golf ball",  // 574 golf ball
    "golf cart",  // 575 golfcart, golf cart
    "gondola",  // 576 gondola
    "gong",  // 577 gong, tam-tam
    "gown",  // 578 gown
    "piano",  // 579 grand piano, grand
    "greenhouse",  // 580 greenhouse, nursery, glasshouse
    "car",  // 581 grille, radiator grille
    "shop",  // 582 grocery store, grocery, food market, market
    "guillotine",  // 583 guillotine
    "hair slide",  // 584 hair slide
    "hair spray",  // 585 hair spray
    "military vehicle",  // 586 half track
    "hammer",  // 587 hammer
    "hamper",  // 588 hamper
    "hair dryer",  // 589 hand blower, blow dryer, blow drier, hair dryer, hair drier
    "pda",  // 590 hand-held computer, hand-held microcomputer
    "handkerchief",  // 591 handkerchief, hankie, hanky, hankey
    "hard disc",  // 592 hard disc, hard disk, fixed disk
    "harmonica",  // 593 harmonica, mouth organ, harp, mouth harp
    "harp",  // 594 harp
    "combine harvester",  // 595 harvester, reaper
    "hatchet",  // 596 hatchet
    "holster",  // 597 holster
    "tv",  // 598 home theater, home theatre
    "honeycomb",  // 599 honeycomb
    "hook",  // 600 hook, claw
    "hoopskirt",  // 601 hoopskirt, crinoline
    "horizontal bar",  // 602 horizontal bar, high bar
    "horse cart",  // 603 horse cart, horse-cart
    "hourglass",  // 604 hourglass
    "ipod",  // 605 iPod
    "iron",  // 606 iron, smoothing iron
    "pumpkin",  // 607 jack-o'-lantern
    "jeans",  // 608 jean, blue jean, denim
    "jeep",  // 609 jeep, landrover
    "t-shirt",  // 610 jersey, T-shirt, tee shirt
    "jigsaw puzzle",  // 611 jigsaw puzzle
    "rickshaw",  // 612 jinrikisha, ricksha, rickshaw
    "joystick",  // 613 joystick
    "kimono",  // 614 kimono
    "knee pad",  // 615 knee pad
    "knot",  // 616 knot
    "lab coat",  // 617 lab coat, laboratory coat
    "ladle",  // 618 ladle
    "lamp",  // 619 lampshade, lamp shade
    "laptop",  // 620 laptop, laptop computer
    "lawn mower",  // 621 lawn mower, mower
    "lens cap",  // 622 lens cap, lens cover
    "letter opener",  // 623 letter opener, paper knife, paperknife
    "library",  // 624 library
    "lifeboat",  // 625 lifeboat
    "lighter",  // 626 lighter, light, igniter, ignitor
    "limousine",  // 627 limousine, limo
    "ship",  // 628 liner, ocean liner
    "lipstick",  // 629 lipstick, lip rouge
    "shoe",  // 630 Loafer
    "lotion",  // 631 lotion
    "speaker",  // 632 loudspeaker, speaker, speaker unit, loudspeaker system, s...
    "loupe",  // 633 loupe, jeweler's loupe
    "sawmill",  // 634 lumbermill, sawmill
    "magnetic compass",  // 635 magnetic compass
    "mailbag",  // 636 mailbag, postbag
    "mailbox",  // 637 mailbox, letter box
    "swimsuit",  // 638 maillot
    "swimsuit",  // 639 maillot, tank suit
    "manhole cover",  // 640 manhole cover
    "maraca",  // 641 maraca
    "marimba",  // 642 marimba, xylophone
    "mask",  // 643 mask
    "matchstick",  // 644 matchstick
    "maypole",  // 645 maypole
    "maze",  // 646 maze, labyrinth
    "measuring cup",  // 647 measuring cup
    "medicine chest",  // 648 medicine chest, medicine cabinet
    "megalith",  // 649 megalith, megalithic structure
    "microphone",  // 650 microphone, mike
    "microwave",  // 651 microwave, microwave oven
    "military uniform",  // 652 military uniform
    "milk can",  // 653 milk can
    "van",  // 654 minibus
    "miniskirt",  // 655 miniskirt, mini
    "van",  // 656 minivan
    "missile",  // 657 missile
    "mitten",  // 658 mitten
    "bowl",  // 659 mixing bowl
    "mobile home",  // 660 mobile home, manufactured home
    "car",  // 661 Model T
    "modem",  // 662 modem
    "monastery",  // 663 monastery
    "screen",  // 664 monitor
    "moped",  // 665 moped
    "mortar",  // 666 mortar
    "mortarboard",  // 667 mortarboard
    "mosque",  // 668 mosque
    "mosquito net",  // 669 mosquito net
    "scooter",  // 670 motor scooter, scooter
    "bicycle",  // 671 mountain bike, all-terrain bike, off-roader
    "tent",  // 672 mountain tent
    "mouse",  // 673 mouse, computer mouse
    "mousetrap",  // 674 mousetrap
    "van",  // 675 moving van
    "muzzle",  // 676 muzzle
    "nail",  // 677 nail
    "neck brace",  // 678 neck brace
    "necklace",  // 679 necklace
    "nipple",  // 680 nipple
    "laptop",  // 681 notebook, notebook computer
    "obelisk",  // 682 obelisk
    "oboe",  // 683 oboe, hautboy, hautbois
    "ocarina",  // 684 ocarina, sweet potato
    "odometer",  // 685 odometer, hodometer, mileometer, milometer
    "oil filter",  // 686 oil filter
    "organ",  // 687 organ, pipe organ
    "oscilloscope",  // 688 oscilloscope, scope, cathode-ray oscilloscope, CRO
    "overskirt",  // 689 overskirt
    "cart",  // 690 oxcart
    "oxygen mask",  // 691 oxygen mask
    "packet",  // 692 packet
    "paddle",  // 693 paddle, boat paddle
    "paddlewheel",  // 694 paddlewheel, paddle wheel
    "padlock",  // 695 padlock
    "paintbrush",  // 696 paintbrush
    "pajama",  // 697 pajama, pyjama, pj's, jammies
    "palace",  // 698 palace
    "panpipe",  // 699 panpipe, pandean pipe, syrinx
    "paper towel",  // 700 paper towel
    "parachute",  // 701 parachute, chute
    "parallel bars",  // 702 parallel bars, bars
    "bench",  // 703 park bench
    "parking meter",  // 704 parking meter
    "train",  // 705 passenger car, coach, carriage
    "patio",  // 706 patio, terrace
    "phone",  // 707 pay-phone, pay-station
    "pedestal",  // 708 pedestal, plinth, footstall
    "pencil box",  // 709 pencil box, pencil case
    "pencil sharpener",  // 710 pencil sharpener
    "perfume",  // 711 perfume, essence
    "petri dish",  // 712 Petri dish
    "photocopier",  // 713 photocopier
    "pick",  // 714 pick, plectrum, plectron
    "pickelhaube",  // 715 pickelhaube
    "fence",  // 716 picket fence, paling
    "pickup truck",  // 717 pickup, pickup truck
    "pier",  // 718 pier
    "piggy bank",  // 719 piggy bank, penny bank
    "pill bottle",  // 720 pill bottle
    "pillow",  // 721 pillow
    "ping-pong ball",  // 722 ping-pong ball
    "pinwheel",  // 723 pinwheel
    "ship",  // 724 pirate, pirate ship
    "pitcher",  // 725 pitcher, ewer
    "plane",  // 726 plane, carpenter's plane, woodworking plane
    "dome",  // 727 planetarium
    "plastic bag",  // 728 plastic bag
    "rack",  // 729 plate rack
    "plough",  // 730 plow, plough
    "plunger",  // 731 plunger, plumber's helper
    "camera",  // 732 Polaroid camera, Polaroid Land camera
    "pole",  // 733 pole
    "van",  // 734 police van, police wagon, paddy wagon, patrol wagon, wago...
    "poncho",  // 735 poncho
    "pool table",  // 736 pool table, billiard table, snooker table
    "bottle",  // 737 pop bottle, soda bottle
    "plant",  // 738 pot, flowerpot
    "pottery",  // 739 potter's wheel
    "power drill",  // 740 power drill
    "rug",  // 741 prayer rug, prayer mat
    "printer",  // 742 printer
    "prison",  // 743 prison, prison house
    "projectile",  // 744 projectile, missile
    "projector",  // 745 projector
    "puck",  // 746 puck, hockey puck
    "punching bag",  // 747 punching bag, punch bag, punching ball, punchball
    "purse",  // 748 purse
    "quill",  // 749 quill, quill pen
    "quilt",  // 750 quilt, comforter, comfort, puff
    "racing car",  // 751 racer, race car, racing car
    "racket",  // 752 racket, racquet
    "radiator",  // 753 radiator
    "radio",  // 754 radio, wireless
    "radio telescope",  // 755 radio telescope, radio reflector
    "rain barrel",  // 756 rain barrel
    "camper van",  // 757 recreational vehicle, RV, R.V.
    "reel",  // 758 reel
    "camera",  // 759 reflex camera
    "refrigerator",  // 760 refrigerator, icebox
    "remote",  // 761 remote control, remote
    "restaurant",  // 762 restaurant, eating house, eating place, eatery
    "revolver",  // 763 revolver, six-gun, six-shooter
    "rifle",  // 764 rifle
    "chair",  // 765 rocking chair, rocker
    "rotisserie",  // 766 rotisserie
    "rubber eraser",  // 767 rubber eraser, rubber, pencil eraser
    "rugby ball",  // 768 rugby ball
    "rule",  // 769 rule, ruler
    "trainer",  // 770 running shoe
    "safe",  // 771 safe
    "safety pin",  // 772 safety pin
    "saltshaker",  // 773 saltshaker, salt shaker
    "sandal",  // 774 sandal
    "sarong",  // 775 sarong
    "sax",  // 776 sax, saxophone
    "scabbard",  // 777 scabbard
    "scale",  // 778 scale, weighing machine
    "school bus",  // 779 school bus
    "ship",  // 780 schooner
    "scoreboard",  // 781 scoreboard
    "screen",  // 782 screen, CRT screen
    "screw",  // 783 screw
    "screwdriver",  // 784 screwdriver
    "seat belt",  // 785 seat belt, seatbelt
    "sewing machine",  // 786 sewing machine
    "shield",  // 787 shield, buckler
    "shoe shop",  // 788 shoe shop, shoe-shop, shoe store
    "shoji",  // 789 shoji
    "shopping basket",  // 790 shopping basket
    "shopping cart",  // 791 shopping cart
    "shovel",  // 792 shovel
    "shower cap",  // 793 shower cap
    "shower curtain",  // 794 shower curtain
    "ski",  // 795 ski
    "ski mask",  // 796 ski mask
    "sleeping bag",  // 797 sleeping bag
    "slide rule",  // 798 slide rule, slipstick
    "sliding door",  // 799 sliding door
    "slot",  // 800 slot, one-armed bandit
    "snorkel",  // 801 snorkel
    "snowmobile",  // 802 snowmobile
    "snowplough",  // 803 snowplow, snowplough
    "soap dispenser",  // 804 soap dispenser
    "soccer ball",  // 805 soccer ball
    "sock",  // 806 sock
    "solar dish",  // 807 solar dish, solar collector, solar furnace
    "sombrero",  // 808 sombrero
    "bowl",  // 809 soup bowl
    "space bar",  // 810 space bar
    "space heater",  // 811 space heater
    "space shuttle",  // 812 space shuttle
    "spatula",  // 813 spatula
    "speedboat",  // 814 speedboat
    "spider web",  // 815 spider web, spider's web
    "spindle",  // 816 spindle
    "car",  // 817 sports car, sport car
    "spotlight",  // 818 spotlight, spot
    "stage",  // 819 stage
    "locomotive",  // 820 steam locomotive
    "bridge",  // 821 steel arch bridge
    "steel drum",  // 822 steel drum
    "stethoscope",  // 823 stethoscope
    "stole",  // 824 stole
    "wall",  // 825 stone wall
    "stopwatch",  // 826 stopwatch, stop watch
    "stove",  // 827 stove
    "strainer",  // 828 strainer
    "tram",  // 829 streetcar, tram, tramcar, trolley, trolley car
    "stretcher",  // 830 stretcher
    "sofa",  // 831 studio couch, day bed
    "stupa",  // 832 stupa, tope
    "submarine",  // 833 submarine, pigboat, sub, U-boat
    "suit",  // 834 suit, suit of clothes
    "sundial",  // 835 sundial
    "sunglasses",  // 836 sunglass
    "sunglasses",  // 837 sunglasses, dark glasses, shades
    "sunscreen",  // 838 sunscreen, sunblock, sun blocker
    "bridge",  // 839 suspension bridge
    "swab",  // 840 swab, swob, mop
    "sweatshirt",  // 841 sweatshirt
    "swimming trunks",  // 842 swimming trunks, bathing trunks
    "swing",  // 843 swing
    "switch",  // 844 switch, electric switch, electrical switch
    "syringe",  // 845 syringe
    "lamp",  // 846 table lamp
    "tank",  // 847 tank, army tank, armored combat vehicle, armoured combat ...
    "tape player",  // 848 tape player
    "teapot",  // 849 teapot
    "teddy bear",  // 850 teddy, teddy bear
    "tv",  // 851 television, television system
    "tennis ball",  // 852 tennis ball
    "thatched roof",  // 853 thatch, thatched roof
    "theater curtain",  // 854 theater curtain, theatre curtain
    "thimble",  // 855 thimble
    "threshing machine",  // 856 thresher, thrasher, threshing machine
    "throne",  // 857 throne
    "roof",  // 858 tile roof
    "toaster",  // 859 toaster
    "shop",  // 860 tobacco shop, tobacconist shop, tobacconist
    "toilet seat",  // 861 toilet seat
    "torch",  // 862 torch
    "totem pole",  // 863 totem pole
    "truck",  // 864 tow truck, tow car, wrecker
    "toy shop",  // 865 toyshop
    "tractor",  // 866 tractor
    "lorry",  // 867 trailer truck, tractor trailer, trucking rig, rig, articu...
    "tray",  // 868 tray
    "trench coat",  // 869 trench coat
    "tricycle",  // 870 tricycle, trike, velocipede
    "trimaran",  // 871 trimaran
    "tripod",  // 872 tripod
    "arch",  // 873 triumphal arch
    "bus",  // 874 trolleybus, trolley coach, trackless trolley
    "trombone",  // 875 trombone
    "tub",  // 876 tub, vat
    "turnstile",  // 877 turnstile
    "typewriter keyboard",  // 878 typewriter keyboard
    "umbrella",  // 879 umbrella
    "unicycle",  // 880 unicycle, monocycle
    "piano",  // 881 upright, upright piano
    "vacuum cleaner",  // 882 vacuum, vacuum cleaner
    "vase",  // 883 vase
    "vault",  // 884 vault
    "velvet",  // 885 velvet
    "vending machine",  // 886 vending machine
    "vestment",  // 887 vestment
    "viaduct",  // 888 viaduct
    "violin",  // 889 violin, fiddle
    "volleyball",  // 890 volleyball
    "waffle iron",  // 891 waffle iron
    "clock",  // 892 wall clock
    "wallet",  // 893 wallet, billfold, notecase, pocketbook
    "wardrobe",  // 894 wardrobe, closet, press
    "airplane",  // 895 warplane, military plane
    "sink",  // 896 washbasin, handbasin, washbowl, lavabo, wash-hand basin
    "washing machine",  // 897 washer, automatic washer, washing machine
    "bottle",  // 898 water bottle
    "jug",  // 899 water jug
    "water tower",  // 900 water tower
    "jug",  // 901 whiskey jug
    "whistle",  // 902 whistle
    "wig",  // 903 wig
    "window screen",  // 904 window screen
    "window shade",  // 905 window shade
    "tie",  // 906 Windsor tie
    "bottle",  // 907 wine bottle
    "wing",  // 908 wing
    "wok",  // 909 wok
    "wooden spoon",  // 910 wooden spoon
    "wool",  // 911 wool, woolen, woollen
    "fence",  // 912 worm fence, snake fence, snake-rail fence, Virginia fence
    "shipwreck",  // 913 wreck
    "sailing boat",  // 914 yawl
    "yurt",  // 915 yurt
    "screenshot",  // 916 web site, website, internet site, site
    "comic",  // 917 comic book
    "crossword puzzle",  // 918 crossword puzzle, crossword
    "street sign",  // 919 street sign
    "traffic light",  // 920 traffic light, traffic signal, stoplight
    "book",  // 921 book jacket, dust cover, dust jacket, dust wrapper
    "menu",  // 922 menu
    "plate",  // 923 plate
    "guacamole",  // 924 guacamole
    "soup",  // 925 consomme
    "hot pot",  // 926 hot pot, hotpot
    "trifle",  // 927 trifle
    "ice cream",  // 928 ice cream, icecream
    "ice lolly",  // 929 ice lolly, lolly, lollipop, popsicle
    "bread",  // 930 French loaf
    "bagel",  // 931 bagel, beigel
    "pretzel",  // 932 pretzel
    "cheeseburger",  // 933 cheeseburger
    "hot dog",  // 934 hotdog, hot dog, red hot
    "mashed potato",  // 935 mashed potato
    "cabbage",  // 936 head cabbage
    "broccoli",  // 937 broccoli
    "cauliflower",  // 938 cauliflower
    "zucchini",  // 939 zucchini, courgette
    "spaghetti squash",  // 940 spaghetti squash
    "acorn squash",  // 941 acorn squash
    "butternut squash",  // 942 butternut squash
    "cucumber",  // 943 cucumber, cuke
    "artichoke",  // 944 artichoke, globe artichoke
    "bell pepper",  // 945 bell pepper
    "cardoon",  // 946 cardoon
    "mushroom",  // 947 mushroom
    "apple",  // 948 Granny Smith
    "strawberry",  // 949 strawberry
    "orange",  // 950 orange
    "lemon",  // 951 lemon
    "fig",  // 952 fig
    "pineapple",  // 953 pineapple, ananas
    "banana",  // 954 banana
    "jackfruit",  // 955 jackfruit, jak, jack
    "custard apple",  // 956 custard apple
    "pomegranate",  // 957 pomegranate
    "hay",  // 958 hay
    "carbonara",  // 959 carbonara
    "chocolate sauce",  // 960 chocolate sauce, chocolate syrup
    "dough",  // 961 dough
    "meatloaf",  // 962 meat loaf, meatloaf
    "pizza",  // 963 pizza, pizza pie
    "potpie",  // 964 potpie
    "burrito",  // 965 burrito
    "wine",  // 966 red wine
    "espresso",  // 967 espresso
    "cup",  // 968 cup
    "eggnog",  // 969 eggnog
    "mountain",  // 970 alp
    "bubble",  // 971 bubble
    "cliff",  // 972 cliff, drop, drop-off
    "coral reef",  // 973 coral reef
    "geyser",  // 974 geyser
    "lake",  // 975 lakeside, lakeshore
    "headland",  // 976 promontory, headland, head, foreland
    "sandbank",  // 977 sandbar, sand bar
    "seashore",  // 978 seashore, coast, seacoast, sea-coast
    "valley",  // 979 valley, vale
    "volcano",  // 980 volcano
    "baseball",  // 981 ballplayer, baseball player
    "wedding",  // 982 groom, bridegroom
    "diver",  // 983 scuba diver
    "rapeseed",  // 984 rapeseed
    "daisy",  // 985 daisy
    "orchid",  // 986 yellow lady's slipper, yellow lady-slipper, Cypripedium c...
    "corn",  // 987 corn
    "acorn",  // 988 acorn
    "rose hip",  // 989 hip, rose hip, rosehip
    "conker",  // 990 buckeye, horse chestnut, conker
    "fungus",  // 991 coral fungus
    "mushroom",  // 992 agaric
    "mushroom",  // 993 gyromitra
    "mushroom",  // 994 stinkhorn, carrion fungus
    "fungus",  // 995 earthstar
    "mushroom",  // 996 hen-of-the-woods, hen of the woods, Polyporus frondosus, ...
    "mushroom",  // 997 bolete
    "corn",  // 998 ear, spike, capitulum
    "toilet paper",  // 999 toilet tissue, toilet paper, bathroom tissue
};

}  // namespace vorl::content
