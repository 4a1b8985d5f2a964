-- Argument catalogue of the controllers: the bus units and zones of a branch.
CREATE TABLE Root (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  Denotation TEXT NOT NULL,
  Description TEXT,
  TypeNum INTEGER NOT NULL,
  BusMin INTEGER NOT NULL,
  BusMax INTEGER NOT NULL,
  AddrMin INTEGER NOT NULL,
  AddrMax INTEGER NOT NULL,
  StatesTable TEXT NOT NULL
);
INSERT INTO Root (Denotation, Description, TypeNum, BusMin, BusMax, AddrMin, AddrMax, StatesTable) VALUES
  ('Блок[]', 'Блок шлейфов по адресу', 7, 0, 0, 1, 16, 'StBusUnit'),
  ('Зона[]', 'Зона контроля', 3, 0, 0, 1, 64, 'StZone');

CREATE TABLE StBusUnit (ID TEXT PRIMARY KEY, Denotation TEXT NOT NULL, Description TEXT);
INSERT INTO StBusUnit VALUES
  ('001', 'Неисправность', 'Неисправность блока'),
  ('002', 'Потерян', 'Блок не отвечает'),
  ('003', 'Отключен', 'Блок отключен');

CREATE TABLE StZone (ID TEXT PRIMARY KEY, Denotation TEXT NOT NULL, Description TEXT);
INSERT INTO StZone VALUES
  ('001', 'Пожар', 'Пожар в зоне'),
  ('002', 'Внимание', 'Внимание в зоне'),
  ('003', 'Неисправность', 'Неисправность в зоне'),
  ('004', 'Норма', 'Зона в норме');
