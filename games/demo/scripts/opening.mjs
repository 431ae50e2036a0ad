// The opening movie, played when the game starts and again whenever it
// comes back to the title; a click or the skip key ends it. While the game
// is being written (development mode) it is left out, so that every test
// run reaches the title at once.
if (!is_dev_mode()) {
  movie_play("opening.mpg");
  movie_wait();
  movie_stop();
}
